// Where the joined-symmetry sector chips go: one chip per sector (2 * count),
// along the sector's bisector. Candidates run through fractions of the sector
// and growing distances from the centre, each with the chip's lock on either
// side; a candidate counts when the chip stays 2 px clear of the design, of
// the chips placed before it and of the reserved corners (the view tools'
// strip on the right and the bar strip at the bottom). The candidate closest
// to the ideal point wins, chips fully inside the view first.
import type { Point } from '../view/viewport';

export const CHIP_W = 76;
export const CHIP_H = 44;
/** Width of the lock part of a chip. */
export const CHIP_LOCK_W = 24;
const FRACTIONS = [0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8, 0.1, 0.9];
const DISTANCES = [24, 32, 46, 64, 88, 120, 164, 220, 300, 420, 600, 840, 1200, 1800, 2600, 4000];
const CLEARANCE = 2;
const INSET = 6;
export const RESERVED_RIGHT = { w: 76, h: 398 };
export const RESERVED_BOTTOM_H = 80;
export const MIN_VIEW = 48;

export interface Box {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

export interface ChipPlace {
  readonly sector: number;
  /** The chip's box in view pixels. */
  readonly box: Box;
  readonly lockLeft: boolean;
}

export interface ChipLayoutInput {
  /** The axis centre in view pixels. */
  readonly center: Point;
  /** The on-screen direction (radians, y down) of the first mirror line. */
  readonly angle: number;
  readonly count: number;
  readonly view: { readonly w: number; readonly h: number };
  /** The design's bounds in view pixels, or null without objects. */
  readonly design: Box | null;
  /** -1 when the screen mirrors the design's turning sense; the view's quarter turns keep it at 1. */
  readonly sense?: number;
}

const overlaps = (a: Box, b: Box, gap = 0) => a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap && b.y < a.y + a.h + gap;
const inside = (a: Box, w: number, h: number, inset: number) => a.x >= inset && a.y >= inset && a.x + a.w <= w - inset && a.y + a.h <= h - inset;

/** The chip box at a point: the label part centred on it, the lock on the chosen side. */
function chipBox(p: Point, lockLeft: boolean): Box {
  const labelW = CHIP_W - CHIP_LOCK_W;
  const x = lockLeft ? p.x - labelW / 2 - CHIP_LOCK_W : p.x - labelW / 2;
  return { x, y: p.y - CHIP_H / 2, w: CHIP_W, h: CHIP_H };
}

/** The reserved corners of a view: the strip on the right (from the top) and the strip at the bottom. */
export function reservedBoxes(view: { w: number; h: number }): Box[] {
  return [
    { x: view.w - RESERVED_RIGHT.w, y: 0, w: RESERVED_RIGHT.w, h: RESERVED_RIGHT.h },
    { x: 0, y: view.h - RESERVED_BOTTOM_H, w: view.w, h: RESERVED_BOTTOM_H },
  ];
}

/** The chips' places, in sector order; none when the view is under 48 x 48 px. */
export function placeSectorChips(input: ChipLayoutInput): ChipPlace[] {
  const { center, angle, count, view, design } = input;
  if (view.w < MIN_VIEW || view.h < MIN_VIEW || count < 1) return [];
  const sense = input.sense ?? 1;
  const span = Math.PI / count;
  const reserved = reservedBoxes(view);
  const placed: ChipPlace[] = [];
  for (let sector = 0; sector < 2 * count; sector++) {
    const at = (fraction: number, d: number): Point => {
      const a = angle + sense * (sector + fraction) * span;
      return { x: center.x + Math.cos(a) * d, y: center.y + Math.sin(a) * d };
    };
    const ideal = at(0.5, DISTANCES[0]!);
    let best: { place: ChipPlace; inView: boolean; d: number } | null = null;
    for (const fraction of FRACTIONS) {
      for (const d of DISTANCES) {
        const p = at(fraction, d);
        for (const lockLeft of [true, false]) {
          const box = chipBox(p, lockLeft);
          if (design && overlaps(box, design, CLEARANCE)) continue;
          if (placed.some((c) => overlaps(box, c.box, CLEARANCE))) continue;
          if (reserved.some((r) => overlaps(box, r))) continue;
          const inView = inside(box, view.w, view.h, INSET);
          const dist = Math.hypot(p.x - ideal.x, p.y - ideal.y);
          if (!best || (inView && !best.inView) || (inView === best.inView && dist < best.d)) best = { place: { sector, box, lockLeft }, inView, d: dist };
        }
      }
    }
    placed.push(best?.place ?? { sector, box: chipBox(ideal, true), lockLeft: true });
  }
  return placed;
}
