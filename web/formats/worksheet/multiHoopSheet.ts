// The worksheet's hooping section for a design sewn in several frames: where
// each hoop cell lies on the fabric, the first stitch of every frame, and a
// dimensioned diagram measured from the design centre. The diagram is SVG
// markup in design millimetres, shown on the sheet and painted on the page.
//
//   const layout = multiHoopLayout(cells, await firstStitchesOf(frames, compile));
//   const { svg, width, height } = multiHoopDiagramSvg(layout, objects, palette, format);
//   const rows = multiHoopRows(layout, objects, texts);
import type { DesignObject, PaletteEntry, Project } from '../../document/model';
import type { Point } from '../../engine/geometry';
import { rotatePoint } from '../../engine/geometry';
import type { HoopFrame } from '../../engine/multiHoop';
import type { StitchPlan } from '../../engine/plan';
import { objectsBounds, type Bounds } from '../../document/hoopFit';
import type { WorksheetFormat } from './worksheetFormat';
import { objectShape } from './worksheetPicture';

export const FIRST_STITCH_COLOR = '#6a1b9a';
export const FABRIC_COLOR = '#c62828';
export const HOOP_COLOR = '#1565c0';
const CENTRE_COLOR = '#2e7d32';
/** Offsets this small print as no dimension at all. */
const LEAST_OFFSET_MM = 0.05;

export interface MultiHoopLayout {
  frames: readonly HoopFrame[];
  /** Per frame the first sewn point in design coordinates, or null. */
  firstStitches: readonly (Point | null)[];
  /** The bounding rectangle of all cells. */
  fabric: Bounds;
  hoopW: number;
  hoopH: number;
}

interface Texts {
  translate(key: string, vars?: Record<string, unknown>): string;
  format: WorksheetFormat;
}

const turned = (cell: HoopFrame) => (cell.rot ?? 0) !== 0;
const centreOf = (cell: HoopFrame): Point => ({ x: cell.x + cell.w / 2, y: cell.y + cell.h / 2 });

export function multiHoopLayout(frames: readonly HoopFrame[], firstStitches: readonly (Point | null)[]): MultiHoopLayout {
  const fabric = {
    minX: Math.min(...frames.map((f) => f.x)),
    minY: Math.min(...frames.map((f) => f.y)),
    maxX: Math.max(...frames.map((f) => f.x + f.w)),
    maxY: Math.max(...frames.map((f) => f.y + f.h)),
  };
  return { frames, firstStitches, fabric, hoopW: frames[0]?.w ?? 0, hoopH: frames[0]?.h ?? 0 };
}

/** A frame's design in hoop coordinates, as the multi-hoop export compiles it. */
export interface FrameDesign {
  cell: HoopFrame;
  project: Project;
}

/**
 * Per frame the first "stitch" of its compiled design, carried back from
 * hoop coordinates (turned back by the cell's rotation, moved by its
 * centre); null for a frame with no objects, a failing compile or no stitch.
 * Registration marks are left out: the first stitch aligns the design itself.
 */
export async function firstStitchesOf(
  frames: readonly FrameDesign[],
  compile: (project: Project, frame: number) => Promise<StitchPlan>,
): Promise<(Point | null)[]> {
  const out: (Point | null)[] = [];
  for (const [k, { cell, project }] of frames.entries()) {
    const objects = project.objects.filter((o) => !o.registration);
    let first: Point | null = null;
    if (objects.length > 0) {
      try {
        const plan = await compile({ ...project, objects }, k);
        const stitch = plan.stitches.find((s) => s.cmd === 'stitch');
        if (stitch) {
          const back = rotatePoint({ x: stitch.x, y: stitch.y }, (-(cell.rot ?? 0) * Math.PI) / 180);
          const c = centreOf(cell);
          first = { x: back.x + c.x, y: back.y + c.y };
        }
      } catch {
        first = null;
      }
    }
    out.push(first);
  }
  return out;
}

const designObjects = (objects: readonly DesignObject[]) => objects.filter((o) => o.visible !== false && !o.registration && o.params.mode !== 'none');

/** The centre of the sewn objects' extent; the fabric's centre when there are none. */
export function mhDesignCentre(objects: readonly DesignObject[], fabric: Bounds): Point {
  const box = objectsBounds(designObjects(objects)) ?? fabric;
  return { x: (box.minX + box.maxX) / 2, y: (box.minY + box.maxY) / 2 };
}

/** "−3,5 / +2 mm": a point's offsets, signed. */
export const mhSigned = (format: WorksheetFormat, p: Point) => `${format.signed(p.x)} / ${format.signed(p.y)} mm`;

export interface MultiHoopRows {
  facts: [string, string][];
  header: string[];
  rows: string[][];
  notes: string[];
  legend: [string, string, string];
}

/** The section's facts, the table of frames, the notes and the legend, as the sheet and the page print them. */
export function multiHoopRows(layout: MultiHoopLayout, objects: readonly DesignObject[], { translate, format }: Texts): MultiHoopRows {
  const { fabric } = layout;
  const size = (w: number, h: number) => translate('worksheet.size', { w: format.number(w), h: format.number(h) });
  const fromCorner = (p: Point) => `${format.number(p.x - fabric.minX)} / ${format.number(p.y - fabric.minY)} mm`;
  const centre = mhDesignCentre(objects, fabric);
  const facts: [string, string][] = [
    [translate('worksheet.mhTotal'), size(fabric.maxX - fabric.minX, fabric.maxY - fabric.minY)],
    [translate('worksheet.mhHoop'), size(layout.hoopW, layout.hoopH)],
    [translate('worksheet.mhCount'), format.number(layout.frames.length, 0)],
    [translate('worksheet.mhDesignCenter'), fromCorner(centre)],
  ];
  const rows = layout.frames.map((cell, i) => {
    const c = centreOf(cell);
    const first = layout.firstStitches[i];
    return [
      String(i + 1),
      size(cell.w, cell.h) + (turned(cell) ? ' ↻90°' : ''),
      fromCorner(c),
      mhSigned(format, { x: c.x - centre.x, y: c.y - centre.y }),
      first ? mhSigned(format, { x: first.x - centre.x, y: first.y - centre.y }) : '–',
    ];
  });
  const notes = [translate('worksheet.mhCenterNote'), translate('worksheet.mhFirstStitchNote')];
  if (layout.frames.some(turned)) notes.push(translate('worksheet.mhRotNote'));
  return {
    facts,
    header: ['worksheet.mhFrame', 'worksheet.mhHoopCol', 'worksheet.mhCenter', 'worksheet.mhFromCenter', 'worksheet.mhFirstStitch'].map((k) => translate(k)),
    rows,
    notes,
    legend: [translate('worksheet.mhLegendFabric'), translate('worksheet.mhLegendHoop'), translate('worksheet.mhLegendFirst')],
  };
}

/** One dimension along an axis from the design centre. */
export interface Dimension {
  kind: 'centre' | 'first';
  offset: number;
  label: string;
}

/**
 * The dimensions of one kind on one axis: equal printed values merged (their
 * frame numbers joined), offsets of at most 0.05 mm dropped, the frame
 * numbers before the label when the kind has more than one entry there.
 */
export function axisDimensions(kind: Dimension['kind'], offsets: readonly (number | null)[], format: WorksheetFormat): Dimension[] {
  const entries = offsets.flatMap((offset, i) => (offset === null || Math.abs(offset) <= LEAST_OFFSET_MM ? [] : [{ frame: i + 1, offset }]));
  const merged = new Map<string, { frames: number[]; offset: number }>();
  for (const e of entries) {
    const text = format.signed(e.offset);
    const entry = merged.get(text);
    if (entry) entry.frames.push(e.frame);
    else merged.set(text, { frames: [e.frame], offset: e.offset });
  }
  return [...merged].map(([text, { frames, offset }]) => ({
    kind,
    offset,
    label: (entries.length > 1 ? `${frames.join(',')}: ` : '') + `${text} mm`,
  }));
}

/** A dimension placed in its row: the line's span and the text's centre along the axis. */
export interface PlacedDimension extends Dimension {
  row: number;
  from: number;
  to: number;
  lineFrom: number;
  lineTo: number;
  textAt: number;
  outward: boolean;
}

/**
 * Rows for one side's dimensions, nearest first: a text fits inside its span
 * with room for both arrows, else it sits just past the far end and the line
 * reaches it. Each takes the first row where its line overlaps no other line
 * and its text keeps a gap to the other texts.
 */
export function placeDimensions(dims: readonly Dimension[], datum: number, fontMm: number): PlacedDimension[] {
  const arrow = 0.9 * fontMm;
  const gap = 0.8 * fontMm;
  const sorted = [...dims].sort((a, b) => Math.abs(a.offset) - Math.abs(b.offset) || a.offset - b.offset);
  const rows: { lines: [number, number][]; texts: [number, number][] }[] = [];
  return sorted.map((d) => {
    const to = datum + d.offset;
    const span = Math.abs(d.offset);
    const textWidth = 0.56 * fontMm * d.label.length;
    const sign = Math.sign(d.offset);
    const inside = textWidth + 2 * arrow <= span;
    const textAt = inside ? datum + d.offset / 2 : to + sign * (arrow + gap + textWidth / 2);
    const text: [number, number] = [textAt - textWidth / 2, textAt + textWidth / 2];
    const lineFrom = Math.min(datum, to, inside ? datum : text[0]);
    const lineTo = Math.max(datum, to, inside ? datum : text[1]);
    let row = 0;
    for (; ; row++) {
      const r = rows[row] ?? (rows[row] = { lines: [], texts: [] });
      const linesFree = r.lines.every(([a, b]) => lineTo <= a || lineFrom >= b);
      const textsFree = r.texts.every(([a, b]) => text[1] + gap <= a || text[0] >= b + gap);
      if (linesFree && textsFree) {
        r.lines.push([lineFrom, lineTo]);
        r.texts.push(text);
        break;
      }
    }
    return { ...d, row, from: datum, to, lineFrom, lineTo, textAt, outward: span < 2 * arrow };
  });
}

const n = (v: number) => String(Math.round(v * 1000) / 1000);
const escape = (text: string) => text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);

export interface DiagramSvg {
  svg: string;
  /** The view box's size in millimetres. */
  width: number;
  height: number;
}

/**
 * The hooping diagram: the objects faintly, the fabric dashed, every cell
 * with its centre and number, the design centre, every first stitch, and the
 * dimensions of the cells' centres (above and left) and first stitches
 * (below and right) from the design centre, with the fabric's size outside.
 */
export function multiHoopDiagramSvg(
  layout: MultiHoopLayout,
  objects: readonly DesignObject[],
  palette: readonly PaletteEntry[],
  format: WorksheetFormat,
): DiagramSvg {
  const { fabric } = layout;
  const fw = fabric.maxX - fabric.minX;
  const fh = fabric.maxY - fabric.minY;
  const side = Math.max(fw, fh);
  const U = Math.max(2.5, side / 45);
  const S = Math.max(0.3, side / 400);
  const F = 0.95 * U;
  const margin = Math.max(8, 0.06 * side);
  const centre = mhDesignCentre(objects, fabric);
  const parts: string[] = [];
  const text = (x: number, y: number, t: string, size: number, color: string, extra = '') =>
    parts.push(
      `<text x="${n(x)}" y="${n(y)}" font-size="${n(size)}" fill="${color}" stroke="#ffffff" stroke-width="${n(3 * S)}" paint-order="stroke" stroke-linejoin="round" text-anchor="middle" dominant-baseline="central" font-family="Arial, sans-serif"${extra}>${escape(t)}</text>`,
    );
  const line = (x1: number, y1: number, x2: number, y2: number, color: string, width: number, extra = '') =>
    parts.push(`<line x1="${n(x1)}" y1="${n(y1)}" x2="${n(x2)}" y2="${n(y2)}" stroke="${color}" stroke-width="${n(width)}"${extra}/>`);
  const cross = (p: Point, half: number, color: string, width: number) => {
    line(p.x - half, p.y, p.x + half, p.y, color, width);
    line(p.x, p.y - half, p.x, p.y + half, color, width);
  };

  // 1. Objects, fabric, cells, the design centre and the first stitches.
  const colors = new Map(palette.map((p) => [p.id, p.hex]));
  parts.push(
    `<g opacity="0.18">${designObjects(objects)
      .map((o) => objectShape(o, colors.get(o.colorId) ?? '#000000'))
      .join('')}</g>`,
  );
  parts.push(
    `<rect x="${n(fabric.minX)}" y="${n(fabric.minY)}" width="${n(fw)}" height="${n(fh)}" fill="none" stroke="${FABRIC_COLOR}" stroke-width="${n(2 * S)}" stroke-dasharray="${n(U)} ${n(0.6 * U)}"/>`,
  );
  layout.frames.forEach((cell, i) => {
    const c = centreOf(cell);
    parts.push(
      `<rect x="${n(cell.x)}" y="${n(cell.y)}" width="${n(cell.w)}" height="${n(cell.h)}" fill="none" stroke="${HOOP_COLOR}" stroke-width="${n(S)}"/>`,
    );
    cross(c, U, HOOP_COLOR, S);
    text(c.x + 2.2 * U, c.y - 2.2 * U, `${i + 1}${turned(cell) ? ' ↻90°' : ''}`, 1.6 * U, HOOP_COLOR, ' font-weight="bold"');
  });
  cross(centre, 1.2 * U, CENTRE_COLOR, S);
  parts.push(`<circle cx="${n(centre.x)}" cy="${n(centre.y)}" r="${n(0.7 * U)}" fill="none" stroke="${CENTRE_COLOR}" stroke-width="${n(S)}"/>`);
  layout.firstStitches.forEach((p, i) => {
    if (!p) return;
    parts.push(`<circle cx="${n(p.x)}" cy="${n(p.y)}" r="${n(0.8 * U)}" fill="none" stroke="${FIRST_STITCH_COLOR}" stroke-width="${n(2 * S)}"/>`);
    parts.push(`<circle cx="${n(p.x)}" cy="${n(p.y)}" r="${n(0.28 * U)}" fill="${FIRST_STITCH_COLOR}"/>`);
    text(p.x + 1.6 * U, p.y + 1.6 * U, String(i + 1), 1.2 * U, FIRST_STITCH_COLOR, ' font-weight="bold"');
  });

  // 2.–3. The dimensions, in rows beyond each fabric edge.
  const centres = layout.frames.map(centreOf);
  const firsts = layout.firstStitches;
  const rowAt = (row: number) => 2.9 * F + 2.3 * F * row;
  const arrow = 0.9 * F;
  const reach = { top: 0, bottom: 0, left: 0, right: 0 };
  const arrowHead = (tip: Point, dir: Point, color: string) => {
    const back = { x: tip.x - dir.x * arrow, y: tip.y - dir.y * arrow };
    const w = 0.35 * arrow;
    parts.push(
      `<path d="M ${n(tip.x)} ${n(tip.y)} L ${n(back.x - dir.y * w)} ${n(back.y + dir.x * w)} L ${n(back.x + dir.y * w)} ${n(back.y - dir.x * w)} Z" fill="${color}"/>`,
    );
  };
  const sideOf = (axis: 'x' | 'y', kind: Dimension['kind']) => {
    const offsets = kind === 'centre' ? centres.map((c) => c[axis] - centre[axis]) : firsts.map((p) => (p ? p[axis] - centre[axis] : null));
    const color = kind === 'centre' ? CENTRE_COLOR : FIRST_STITCH_COLOR;
    const placed = placeDimensions(axisDimensions(kind, offsets, format), centre[axis], F);
    const edge = axis === 'x' ? (kind === 'centre' ? 'top' : 'bottom') : kind === 'centre' ? 'left' : 'right';
    const outward = edge === 'top' || edge === 'left' ? -1 : 1;
    const base = edge === 'top' ? fabric.minY : edge === 'bottom' ? fabric.maxY : edge === 'left' ? fabric.minX : fabric.maxX;
    // A point at `along` on the axis, `across` at the dimension's row.
    const at = (along: number, across: number): Point => (axis === 'x' ? { x: along, y: across } : { x: across, y: along });
    for (const d of placed) {
      const across = base + outward * rowAt(d.row);
      reach[edge] = Math.max(reach[edge], rowAt(d.row) + F);
      const datumFrom = at(d.from, axis === 'x' ? centre.y : centre.x);
      const datumTo = at(d.from, across);
      line(datumFrom.x, datumFrom.y, datumTo.x, datumTo.y, color, 0.5 * S, ' opacity="0.35"');
      const p = at(d.lineFrom, across);
      const q = at(d.lineTo, across);
      line(p.x, p.y, q.x, q.y, color, S);
      const dir = Math.sign(d.to - d.from);
      const unit = at(dir, 0);
      const axisUnit = axis === 'x' ? { x: unit.x, y: 0 } : { x: 0, y: unit.y };
      const flip = d.outward ? -1 : 1;
      const tipTo = at(d.to, across);
      const tipFrom = at(d.from, across);
      arrowHead(tipTo, { x: axisUnit.x * flip, y: axisUnit.y * flip }, color);
      arrowHead(tipFrom, { x: -axisUnit.x * flip, y: -axisUnit.y * flip }, color);
      const label = at(d.textAt, across - outward * 0.75 * F);
      text(label.x, label.y, d.label, F, color, axis === 'y' ? ` transform="rotate(-90 ${n(label.x)} ${n(label.y)})"` : '');
    }
  };
  sideOf('x', 'centre');
  sideOf('x', 'first');
  sideOf('y', 'centre');
  sideOf('y', 'first');

  // 4. The fabric's size beyond the outermost rows.
  const below = fabric.maxY + Math.max(reach.bottom, 0) + 1.6 * F;
  const right = fabric.maxX + Math.max(reach.right, 0) + 1.6 * F;
  text((fabric.minX + fabric.maxX) / 2, below, `${format.number(fw)} mm`, F, FABRIC_COLOR, ' font-weight="bold"');
  text(
    right,
    (fabric.minY + fabric.maxY) / 2,
    `${format.number(fh)} mm`,
    F,
    FABRIC_COLOR,
    ` font-weight="bold" transform="rotate(90 ${n(right)} ${n((fabric.minY + fabric.maxY) / 2)})"`,
  );

  const x0 = fabric.minX - reach.left - margin;
  const y0 = fabric.minY - reach.top - margin;
  const x1 = right + F + margin;
  const y1 = below + F + margin;
  const width = x1 - x0;
  const height = y1 - y0;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${n(x0)} ${n(y0)} ${n(width)} ${n(height)}" preserveAspectRatio="xMidYMid meet">${parts.join('')}</svg>`;
  return { svg, width, height };
}
