// The multi-hoop panel's rules around the engine's frame planning: the
// overlap fields, whether the design fits one hooping, the turn of a manual
// frame, the hoop family frames are fitted from, the colour of new marks and
// where a mark placed by hand goes.
import type { Bounds } from '../../document/paths/paths';
import type { DesignObject, Hoop, ManualHoop, PaletteEntry, Point } from '../../document/model';
import type { FrameSize, HoopFrame } from '../../engine/multiHoop';

/** The stitch overlap as the field allows it: 0 .. the hoop overlap. */
export const clampStitchOverlap = (stitchMm: number, hoopMm: number) => Math.min(hoopMm, Math.max(0, stitchMm));

/** Whether the design's objects fit the project hoop in one hooping, so that no frames are needed. */
export function fitsOneHooping(bounds: Bounds | null, hoop: { widthMm: number; heightMm: number }): boolean {
  if (!bounds) return true;
  return bounds.maxX - bounds.minX <= hoop.widthMm + 1e-6 && bounds.maxY - bounds.minY <= hoop.heightMm + 1e-6;
}

/** A frame turned a quarter about its centre: width and height swapped, `rot` toggled. */
export function turnedFrame(f: ManualHoop): ManualHoop {
  const cx = f.x + f.w / 2;
  const cy = f.y + f.h / 2;
  const { rot: _rot, ...rest } = f;
  return { ...rest, x: cx - f.h / 2, y: cy - f.w / 2, w: f.h, h: f.w, ...(f.rot === 90 ? {} : { rot: 90 as const }) };
}

const familyName = (name: string) => name.trim().split(/[\s(]/, 1)[0]!.toLowerCase();

/**
 * The sizes manual frames are fitted from: the listed hoops of the project
 * hoop's family (the first word of the name) that fit inside it, and the
 * project hoop itself, by area.
 */
export function hoopFamily(hoops: readonly Hoop[], hoop: Hoop): FrameSize[] {
  const family = familyName(hoop.name);
  const sizes = hoops
    .filter((h) => familyName(h.name) === family && h.widthMm <= hoop.widthMm + 1e-6 && h.heightMm <= hoop.heightMm + 1e-6)
    .map((h) => ({ w: h.widthMm, h: h.heightMm }));
  if (!sizes.some((s) => s.w === hoop.widthMm && s.h === hoop.heightMm)) sizes.push({ w: hoop.widthMm, h: hoop.heightMm });
  return sizes.sort((a, b) => a.w * a.h - b.w * b.h);
}

/** New marks take the colour of the first visible stitching object, else the first palette colour. */
export function markColorId(objects: readonly DesignObject[], palette: readonly PaletteEntry[]): string {
  return objects.find((o) => o.visible && o.params.mode !== 'none')?.colorId ?? palette[0]?.id ?? 'th-black';
}

/** A manual frame as the planning takes it (col by its place in the list). */
export const manualCell = (f: ManualHoop, i: number): HoopFrame => ({ ...f, col: i, row: 0 });

/** The frame the planning gave, as the project keeps it. */
export const asManualHoop = (f: HoopFrame): ManualHoop => ({ x: f.x, y: f.y, w: f.w, h: f.h, ...(f.rot === 90 ? { rot: 90 as const } : {}) });

function overlapOf(a: HoopFrame, b: HoopFrame): Bounds | null {
  const o = { minX: Math.max(a.x, b.x), minY: Math.max(a.y, b.y), maxX: Math.min(a.x + a.w, b.x + b.w), maxY: Math.min(a.y + a.h, b.y + b.h) };
  return o.minX < o.maxX && o.minY < o.maxY ? o : null;
}

const inside = (b: Bounds, p: Point) => p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
const centreOf = (b: Bounds): Point => ({ x: (b.minX + b.maxX) / 2, y: (b.minY + b.maxY) / 2 });

/**
 * Where the next mark placed by hand goes: in the first frame (from the
 * second on) whose overlaps with earlier frames hold fewer than 2 marks, at
 * the centre of its overlap with the first earlier frame it meets (its own
 * centre when none); with every frame served, the design's centre.
 */
export function markByHandPoint(frames: readonly HoopFrame[], marks: readonly Point[], design: Bounds | null): Point {
  for (let k = 1; k < frames.length; k++) {
    const overlaps = frames.slice(0, k).map((f) => overlapOf(f, frames[k]!));
    const held = marks.filter((m) => overlaps.some((o) => o && inside(o, m))).length;
    if (held >= 2) continue;
    const first = overlaps.find((o) => o !== null);
    const f = frames[k]!;
    return first ? centreOf(first) : { x: f.x + f.w / 2, y: f.y + f.h / 2 };
  }
  return design ? centreOf(design) : { x: 0, y: 0 };
}

/** Frame numbers (from 1) as the warnings list them. */
export const frameNumbers = (indices: readonly number[]) => indices.map((i) => i + 1).join(', ');
