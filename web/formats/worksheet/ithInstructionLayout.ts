// The A4 pages of an in-the-hoop package's instructions and of its cutting
// templates, as drawing steps in millimetres: per frame the file, its
// in-the-hoop objects with an outline diagram and their workflow steps with
// the fabric layers placed so far; the cutting pieces at full scale, tiled
// over as many pages as they need. Texts are measured by the caller.
//
//   const pages = layoutIthInstructions({ pkg, stems, cutting: true, full: true }, deps);
import type { Path } from '../../document/model';
import type { Point } from '../../engine/geometry';
import { stitchRuns } from '../../engine/plan';
import { ithFileLabel, ithObjectSteps, ithObjectsOf, type IthDiagramLines, type IthLayer, type IthWorksheetFrame, type IthWorksheetPackage } from './ithSteps';
import { worksheetData } from './worksheetData';
import { Extent } from './extent';
import { wrapText, PAGE_HEIGHT_MM, type MeasureText, type PageStep } from './worksheetLayout';
import type { WorksheetFormat } from './worksheetFormat';

/** More pages than this is a package too large to print. */
export const MAX_PDF_PAGES = 512;
export const ITH_PACKAGE_ERROR = 'ith.error.package';

const LEFT_MM = 15;
const FIRST_LINE_MM = 14;
const TEXT_WIDTH_MM = 180;
const BOTTOM_MM = PAGE_HEIGHT_MM - 12;
const INK = '#111';
const INK_WIDTH = 0.25;
export const INSTRUCTION_FONT = 'Arial, sans-serif';
const NEWEST_LAYER = '#1b5a9c';
const OLDER_LAYER = '#888';
const ITH_OUTLINE = '#376a9a';
const FRONT_LINE = '#777';
const DOTTED = [0.4, 1];
/** Where a cutting tile lies on its page, and its size. */
const TILE = { x: 15, y: 48, w: 180, h: 234 };
/** Neighbouring tiles share this much of the piece, marked dotted on both. */
const TILE_OVERLAP_MM = 10;

export class IthPackageError extends Error {
  constructor() {
    super(ITH_PACKAGE_ERROR);
  }
}

export interface IthLayoutDeps {
  translate(key: string, vars?: Record<string, unknown>): string;
  format: WorksheetFormat;
  measure: MeasureText;
  /** A path's sub-paths as point lists. */
  flatten(path: Path): Point[][];
}

export interface IthInstructionInput {
  pkg: IthWorksheetPackage;
  stems: readonly string[];
  cutting: boolean;
  /** With the package overview: the file list and each frame's facts. */
  full: boolean;
}

const NO_LINES: IthDiagramLines = { seams: [], fronts: [], attachments: [] };

/** The extent of point lists, null when they hold none. */
function boxOf(lists: readonly (readonly Point[])[]): Extent | null {
  const box = new Extent();
  for (const list of lists) for (const p of list) box.add(p.x, p.y);
  return box.empty ? null : box;
}

/** A closed polygon path's rings (the engine writes cutting pieces as plain anchors). */
const ringsOf = (path: Path) => path.subpaths.map((s) => s.anchors.map((a) => ({ x: a.p.x, y: a.p.y })));

export function layoutIthInstructions(input: IthInstructionInput, deps: IthLayoutDeps): PageStep[][] {
  const { translate, format, measure } = deps;
  let steps: PageStep[] = [];
  const pages: PageStep[][] = [steps];
  let y = FIRST_LINE_MM;
  const newPage = () => {
    if (pages.length >= MAX_PDF_PAGES) throw new IthPackageError();
    steps = [];
    pages.push(steps);
    y = FIRST_LINE_MM;
  };
  const keep = (height: number) => {
    if (y + height > BOTTOM_MM) newPage();
  };
  /** A paragraph: each line needs 1.6 times its size of room and advances 1.5 times; 2 mm follow. */
  const say = (text: string, size: number, bold = false, x = LEFT_MM, color = INK) => {
    for (const line of wrapText(text, TEXT_WIDTH_MM - (x - LEFT_MM), size, bold, measure)) {
      keep(1.6 * size);
      steps.push({ kind: 'text', x, y: y + size, text: line, size, bold, color, align: 'left', font: INSTRUCTION_FONT, weight: bold ? 600 : 400 });
      y += 1.5 * size;
    }
    y += 2;
  };
  const polyline = (
    points: readonly Point[],
    closed: boolean,
    color: string,
    options: { dash?: number[]; width?: number; clip?: PageStep & { kind: 'rect' } } = {},
  ) =>
    steps.push({
      kind: 'polyline',
      points,
      closed,
      color,
      width: options.width ?? INK_WIDTH,
      ...(options.dash ? { dash: options.dash } : {}),
      ...(options.clip ? { clip: { x: options.clip.x, y: options.clip.y, w: options.clip.w, h: options.clip.h } } : {}),
    });

  say(translate(input.cutting ? 'ith.pdf.cuts' : input.full ? 'ith.package' : 'ith.worksheet.instructions'), 6, true);

  if (input.cutting) {
    say(translate('ith.pdf.scale'), 3.2);
    keep(60);
    steps.push({ kind: 'rect', x: LEFT_MM, y, w: 50, h: 50, stroke: INK, width: INK_WIDTH });
    steps.push({ kind: 'text', x: LEFT_MM + 25, y: y + 26, text: '50 × 50 mm', size: 3.2, bold: false, color: INK, align: 'center', font: INSTRUCTION_FONT });
    y += 52;
    input.pkg.frames.forEach((frame, k) => {
      for (const piece of frame.pieces) {
        const rings = ringsOf(piece.path);
        const box = boxOf(rings);
        if (!box) continue;
        const stepX = TILE.w - TILE_OVERLAP_MM;
        const stepY = TILE.h - TILE_OVERLAP_MM;
        const cols = Math.max(1, Math.ceil((box.maxX - box.minX - TILE_OVERLAP_MM) / stepX));
        const rows = Math.max(1, Math.ceil((box.maxY - box.minY - TILE_OVERLAP_MM) / stepY));
        const owner = frame.project.objects.find((o) => o.id === piece.ownerId)?.name ?? '';
        for (let row = 0; row < rows; row++) {
          for (let col = 0; col < cols; col++) {
            newPage();
            say(`${input.stems[k] ?? ''} · ${owner}`, 3.6, true);
            say(translate('ith.pdf.piece', { name: translate(piece.name), quantity: piece.quantity }), 3.2);
            say(translate('ith.pdf.tile', { row: row + 1, rows, col: col + 1, cols }), 3.2);
            // The tile's corner on the page shows this point of the piece.
            const ox = box.minX + col * stepX;
            const oy = box.minY + row * stepY;
            const place = (p: Point) => ({ x: TILE.x + p.x - ox, y: TILE.y + p.y - oy });
            const tile = { kind: 'rect' as const, ...TILE };
            for (const ring of rings) polyline(ring.map(place), true, INK, { clip: tile });
            for (const fold of piece.folds) polyline(fold.map(place), false, INK, { dash: [2, 1], clip: tile });
            steps.push({ kind: 'rect', ...TILE, stroke: '#bbb', width: 0.15 });
            const i = TILE_OVERLAP_MM;
            const { x, y: ty, w, h } = TILE;
            for (const [x1, y1, x2, y2] of [
              [x + i, ty, x + i, ty + h],
              [x + w - i, ty, x + w - i, ty + h],
              [x, ty + i, x + w, ty + i],
              [x, ty + h - i, x + w, ty + h - i],
            ] as const) {
              steps.push({ kind: 'line', x1, y1, x2, y2, width: 0.15, color: '#bbb', dash: DOTTED });
            }
          }
        }
      }
    });
    return pages;
  }

  const frames = input.pkg.frames;
  if (input.full) for (const [k, frame] of frames.entries()) say(ithFileLabel(frame, k, input.stems, translate), 4.2, true);
  frames.forEach((frame, k) => {
    if (input.full || k > 0) newPage();
    say(ithFileLabel(frame, k, input.stems, translate), 5, true);
    const objects = ithObjectsOf(frame);
    if (input.full) {
      diagram(objects.length > 0 ? objects.map((o) => deps.flatten(o.path)).flat() : [], frame);
      const sheet = worksheetData(frame.plan, { designName: '' });
      say(
        `${translate('worksheet.stitches')}: ${format.number(sheet.stitchCount, 0)} · ${translate('worksheet.stops')}: ${format.number(sheet.stopList.length, 0)}`,
        3.2,
      );
      for (const color of sheet.colors) say(`${color.order}. ${color.name} · ${format.number(color.stitches, 0)}`, 3.2);
      for (const stop of sheet.stopList) {
        say(translate('ith.pdf.stopColor', { number: stop.order, color: stop.colorOrder }), 3.2, true);
        say(translate(stop.messageKey, stop.params), 3.2);
      }
    }
    for (const object of objects) {
      keep(70);
      say(object.name, 4.3, true);
      diagram(deps.flatten(object.path), frame, frame.lines?.[object.id] ?? NO_LINES);
      const placed: { layer: IthLayer; newest: boolean }[] = [];
      ithObjectSteps(frame, object, translate, (v) => format.number(v)).forEach((step, n) => {
        const action = step.kind === 'action';
        keep(action ? 50 : 18);
        const head = action ? `${translate('ith.pdf.stop', { number: step.stopNumber })} · ${step.label}` : step.label;
        say(`${n + 1}. ${head}`, 3.4, true);
        if (step.note) say(step.note, 3.2);
        if (action) {
          for (const p of placed) p.newest = false;
          for (const layer of step.places) placed.push({ layer, newest: true });
          const names = (top: boolean) =>
            placed
              .filter((p) => p.layer.top === top)
              .map((p) => `${p.layer.name} (${translate(p.layer.right ? 'ith.pdf.right' : 'ith.pdf.wrong')})`)
              .join(', ') || '—';
          say(translate('ith.pdf.side', { top: names(true), bottom: names(false) }), 3.2);
          layerBoxes(placed);
        }
        for (const line of step.details) say(line, 3.2);
      });
    }
  });
  return pages;

  /**
   * An outline diagram 58 mm high: the object's outline, or the frame's
   * stitches when it has no object. An in-the-hoop object's outline is
   * dashed, with its seam runs solid, its fixing line and its attached parts
   * dotted; the picture is fitted to all of them.
   */
  function diagram(outline: Point[][], frame: IthWorksheetFrame, ith?: IthDiagramLines) {
    const lines = outline.length > 0 ? outline : stitchRuns(frame.plan);
    const box = boxOf(ith ? [...lines, ...ith.seams, ...ith.fronts, ...ith.attachments] : lines);
    keep(58);
    if (box) {
      const w = Math.max(box.maxX - box.minX, 1e-6);
      const h = Math.max(box.maxY - box.minY, 1e-6);
      const s = Math.min(170 / w, 48 / h);
      const place = (p: Point) => ({ x: 20 + (p.x - box.minX) * s, y: y + 5 + (p.y - box.minY) * s });
      for (const line of lines) polyline(line.map(place), outline.length > 0, ith ? ITH_OUTLINE : '#222', ith ? { dash: [2, 1] } : {});
      if (ith) {
        for (const line of ith.fronts) polyline(line.map(place), false, FRONT_LINE, { dash: DOTTED });
        for (const line of ith.seams) polyline(line.map(place), false, INK);
        for (const line of ith.attachments) polyline(line.map(place), true, INK, { dash: DOTTED });
      }
    }
    y += 58;
  }

  /** The top and bottom boxes with one line per layer placed so far, the newest in blue. */
  function layerBoxes(placed: readonly { layer: IthLayer; newest: boolean }[]) {
    keep(22);
    [true, false].forEach((top, i) => {
      const x = LEFT_MM + i * 80;
      steps.push({ kind: 'rect', x, y, w: 75, h: 16, stroke: INK, width: INK_WIDTH });
      steps.push({
        kind: 'text',
        x: x + 1.5,
        y: y + 3.5,
        text: translate(top ? 'ith.pdf.top' : 'ith.pdf.bottom'),
        size: 2.8,
        bold: true,
        color: INK,
        align: 'left',
        font: INSTRUCTION_FONT,
        weight: 600,
      });
      const mine = placed.filter((p) => p.layer.top === top);
      mine.forEach((p, k) => {
        const ly = y + 15 - (mine.length - k) * 2.2;
        const color = p.newest ? NEWEST_LAYER : OLDER_LAYER;
        steps.push({ kind: 'line', x1: x + 3, y1: ly, x2: x + 30, y2: ly, width: 0.6, color });
        steps.push({ kind: 'text', x: x + 33, y: ly + 0.8, text: p.layer.name, size: 2.2, bold: false, color, align: 'left', font: INSTRUCTION_FONT });
      });
    });
    y += 20;
  }
}
