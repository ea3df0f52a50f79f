// The design picture of a worksheet as SVG markup: a plan's sewn stitches
// per colour, or, before a plan exists, the visible objects in their
// colours with a numbered badge on every patch; a stitch document's sewn
// runs per visible block. Null when there is nothing to show.
//
//   const svg = worksheetPictureSvg({ objects, palette, patches, plan });
//   const sheetSvg = stitchBlocksSvg(blocks);
import type { DesignObject, PaletteEntry } from '../../document/model';
import { satinOutlineSvg } from '../../document/params';
import type { SatinParams } from '../../document/model/params';
import { pathData } from '../../document/paths/pathData';
import type { StitchPlan } from '../../engine/plan';
import { objectsBounds, type Bounds } from '../../document/hoopFit';
import type { WorksheetPatch } from './worksheetData';
import { Extent } from './extent';

const MISSING_PLAN_COLOR = '#808080';
const MISSING_OBJECT_COLOR = '#000000';

export interface PictureInput {
  objects: readonly DesignObject[];
  palette: readonly PaletteEntry[];
  patches: readonly WorksheetPatch[];
  plan?: StitchPlan | null;
}

export interface PictureBlock {
  hex: string;
  hidden?: boolean;
  stitches: readonly { x: number; y: number; cmd: string }[];
}

const escape = (text: string) => text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);

/** The box grown by 4 % of its larger side, each side first made at least `least` mm. */
function viewBox(box: Bounds, least: number): string {
  const w = Math.max(box.maxX - box.minX, least);
  const h = Math.max(box.maxY - box.minY, least);
  const cx = (box.minX + box.maxX) / 2;
  const cy = (box.minY + box.maxY) / 2;
  const grow = 0.04 * Math.max(w, h);
  return `${cx - w / 2 - grow} ${cy - h / 2 - grow} ${w + 2 * grow} ${h + 2 * grow}`;
}

const svg = (box: string, body: string) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${box}" preserveAspectRatio="xMidYMid meet">${body}</svg>`;

/** Segments between consecutive "stitch" entries, as path data per colour index. */
function sewnSegments(stitches: PictureBlock['stitches'], extent: Extent, digits: number | null, colorOf: (index: number) => number): Map<number, string[]> {
  const out = new Map<number, string[]>();
  const n = (v: number) => (digits === null ? String(v) : v.toFixed(digits));
  let color = 0;
  let run: string[] = [];
  const flush = () => {
    if (run.length > 1) {
      const list = out.get(colorOf(color)) ?? [];
      list.push(`M ${run.join(' L ')}`);
      out.set(colorOf(color), list);
    }
    run = [];
  };
  for (const s of stitches) {
    if (s.cmd !== 'stitch') {
      // Any other command ends the sewn run.
      flush();
      if (s.cmd === 'colorChange') color += 1;
      continue;
    }
    extent.add(s.x, s.y);
    run.push(`${n(s.x)} ${n(s.y)}`);
  }
  flush();
  return out;
}

function planPicture(plan: StitchPlan): string | null {
  const extent = new Extent();
  const segments = sewnSegments(plan.stitches, extent, null, (i) => i);
  if (extent.empty) return null;
  const body = [...segments]
    .map(([i, d]) => `<path d="${d.join(' ')}" fill="none" stroke="${escape(plan.threadOrder[i]?.hex ?? MISSING_PLAN_COLOR)}" stroke-width="0.25"/>`)
    .join('');
  return svg(viewBox(extent, 1), body);
}

export function objectShape(o: DesignObject, color: string): string {
  const c = escape(color);
  if (o.params.mode === 'satin') {
    const outline = satinOutlineSvg(o.path, o.params as SatinParams);
    if (outline) return `<path d="${outline}" fill="${c}" fill-rule="evenodd"/>`;
  }
  if (o.params.mode === 'fill' || o.params.mode === 'applique') return `<path d="${pathData(o.path)}" fill="${c}" fill-rule="evenodd"/>`;
  const width = o.params.mode === 'satin' ? Math.max((o.params as SatinParams).widthMm ?? 0, 0.6) : 0.7;
  return `<path d="${pathData(o.path)}" fill="none" stroke="${c}" stroke-width="${width}" stroke-linejoin="round" stroke-linecap="round"/>`;
}

function objectsPicture(input: PictureInput): string | null {
  const shown = input.objects.filter((o) => o.visible !== false && !o.registration);
  const box = objectsBounds(shown);
  if (!box) return null;
  const colors = new Map(input.palette.map((p) => [p.id, p.hex]));
  let body = shown.map((o) => objectShape(o, colors.get(o.colorId) ?? MISSING_OBJECT_COLOR)).join('');
  const designSide = Math.max(box.maxX - box.minX, box.maxY - box.minY);
  for (const patch of input.patches) {
    const object = shown.find((o) => o.id === patch.objectId);
    const own = object && objectsBounds([object]);
    if (!own) continue;
    const r = Math.min(0.22 * Math.max(own.maxX - own.minX, own.maxY - own.minY), 0.09 * designSide);
    const cx = (own.minX + own.maxX) / 2;
    const cy = (own.minY + own.maxY) / 2;
    body +=
      `<circle cx="${cx}" cy="${cy}" r="${r}" fill="#ffffff" stroke="#222222" stroke-width="${0.14 * r}"/>` +
      `<text x="${cx}" y="${cy}" font-size="${1.25 * r}" font-weight="bold" text-anchor="middle" dominant-baseline="central" fill="#222222">${patch.n}</text>`;
  }
  return svg(viewBox(box, 0), body);
}

export function worksheetPictureSvg(input: PictureInput): string | null {
  return input.plan ? planPicture(input.plan) : objectsPicture(input);
}

/** The sewn runs of every visible block, 0.6 mm wide in the block's colour. */
export function stitchBlocksSvg(blocks: readonly PictureBlock[]): string | null {
  const extent = new Extent();
  let body = '';
  for (const block of blocks) {
    if (block.hidden) continue;
    const runs = sewnSegments(block.stitches, extent, 1, () => 0).get(0) ?? [];
    if (runs.length > 0)
      body += `<path d="${runs.join(' ')}" fill="none" stroke="${escape(block.hex)}" stroke-width="0.6" stroke-linejoin="round" stroke-linecap="round"/>`;
  }
  return extent.empty ? null : svg(viewBox(extent, 0), body);
}
