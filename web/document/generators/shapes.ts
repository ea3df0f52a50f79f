// The shapes generator: a shape generator owns one design object whose path
// is always derived again from the generator, so the outline stays an exact
// shape of its kind through every edit. The outlines themselves are built by
// the engine (one implementation for page, worker and native tests).
//
//   const path = shapeGeneratorPath(generator);                // rotated, reversed, restarted, placed
//   const [object] = shapeGeneratorObject(genId, generator, previousObjects);
import { applyAffine } from '../affine';
import { mapPath, restartSubpath, reversePath, rotatePath, unpackPath } from '../../engine/geometry';
import type { DesignObject, Path, ShapeBox, ShapeGenerator } from '../model';
import { devFreeze } from '../model';
import { modelEngine } from '../params';
import { keepGuide, transformParams } from '../symmetry/symmetry';
import { randomUuid } from '../../platform/uuid';

export type ShapeKind =
  | 'rect'
  | 'roundRect'
  | 'ellipse'
  | 'diamond'
  | 'triangle'
  | 'trapezoid'
  | 'polygon'
  | 'pie'
  | 'star'
  | 'donut'
  | 'moon'
  | 'heart'
  | 'cross'
  | 'arrow'
  | 'drop'
  | 'cloud'
  | 'bubble'
  | 'flower';

/**
 * The shape kinds in the order the shape tool lists them, with their
 * parameters' defaults and the natural width-to-height ratio used for a
 * fixed-aspect drawing and the tool's icons.
 */
export const SHAPE_KINDS: readonly { readonly shape: ShapeKind; readonly defaults: Readonly<Record<string, number>>; readonly ratio: number }[] = [
  { shape: 'rect', defaults: {}, ratio: 1 },
  { shape: 'roundRect', defaults: { radius: 0.2 }, ratio: 1 },
  { shape: 'ellipse', defaults: {}, ratio: 1 },
  { shape: 'diamond', defaults: {}, ratio: 1 },
  { shape: 'triangle', defaults: {}, ratio: 1 },
  { shape: 'trapezoid', defaults: { leftAngle: 70, rightAngle: 70 }, ratio: 1.5 },
  { shape: 'polygon', defaults: { points: 6 }, ratio: 1 },
  { shape: 'pie', defaults: { sweep: 270 }, ratio: 1 },
  { shape: 'star', defaults: { points: 5, inner: 0.45 }, ratio: 1 },
  { shape: 'donut', defaults: { inner: 0.55 }, ratio: 1 },
  { shape: 'moon', defaults: { phase: 0.25 }, ratio: 1 },
  { shape: 'heart', defaults: { notch: 0.24 }, ratio: 1.1 },
  { shape: 'cross', defaults: { thickness: 0.34 }, ratio: 1 },
  { shape: 'arrow', defaults: { thickness: 0.4, inner: 0.45 }, ratio: 1.6 },
  { shape: 'drop', defaults: { curve: 0.3, tipPosition: 0.5, bend: 0 }, ratio: 2 / 3 },
  { shape: 'cloud', defaults: {}, ratio: 1.815 },
  { shape: 'bubble', defaults: { thickness: 0.22 }, ratio: 1.35 },
  { shape: 'flower', defaults: { points: 6, inner: 0.42 }, ratio: 1 },
];

/** The outline of a shape kind in its box; parameters are clamped, missing ones take the defaults. A name outside the kinds gives an empty path. */
export function generateShapePath(shape: string, box: ShapeBox, params: Readonly<Record<string, number>> = {}): Path {
  return unpackPath(modelEngine().generateShapePath(shape, box.x, box.y, box.w, box.h, JSON.stringify(params)));
}

/** The trapezoid's side angles for a box, in degrees: from the angle at which its slants take 98% of the width, to 90. */
export function trapezoidAngleRange(box: Pick<ShapeBox, 'w' | 'h'>): { min: number; max: number } {
  return modelEngine().trapezoidAngleRange(box.w, box.h);
}

/** The index of the anchor of sub-path `sub` nearest to `near` (the first on ties), or −1. */
function nearestAnchor(path: Path, sub: number, near: { x: number; y: number }): number {
  const anchors = path.subpaths[sub]?.anchors ?? [];
  let best = -1;
  let bestDistance = Infinity;
  anchors.forEach((a, i) => {
    const d = (a.p.x - near.x) ** 2 + (a.p.y - near.y) ** 2;
    if (d < bestDistance) [best, bestDistance] = [i, d];
  });
  return best;
}

/** The generator's outline: built in its box, rotated about the box centre, reversed, restarted and placed as it says. */
export function shapeGeneratorPath(generator: ShapeGenerator): Path {
  const { box } = generator;
  let path = generateShapePath(generator.shape, box, generator.params);
  if (generator.rotationDeg) {
    path = rotatePath(path, (generator.rotationDeg * Math.PI) / 180, { x: box.x + box.w / 2, y: box.y + box.h / 2 });
  }
  if (generator.pathReversed) path = reversePath(path);
  if (generator.pathStart) {
    const { sub, near } = generator.pathStart;
    path = restartSubpath(path, sub, nearestAnchor(path, sub, near));
  }
  const placement = generator.placement;
  return placement ? mapPath(path, (p) => applyAffine(placement, p)) : path;
}

/**
 * The one object a shape generator owns, derived again from the generator:
 * the previous object's identity, name, visibility, lock and group survive,
 * with the generator's outline, colour and stitch parameters (carried by the
 * placement; a fill keeps the guide path of the generator's own parameters).
 */
export function shapeGeneratorObject(genId: string, generator: ShapeGenerator, previous: readonly DesignObject[] = []): [DesignObject] {
  const before = previous[0];
  const placement = generator.placement;
  const params = placement ? keepGuide(transformParams(generator.stitch, placement), generator.stitch) : structuredClone(generator.stitch);
  return [
    devFreeze({
      ...before,
      id: before?.id ?? randomUuid(),
      name: before?.name ?? generator.name,
      path: shapeGeneratorPath(generator),
      colorId: generator.colorId,
      params,
      visible: before?.visible ?? true,
      locked: before?.locked ?? false,
      genId,
      ...(before?.groupId !== undefined && { groupId: before.groupId }),
    }),
  ];
}
