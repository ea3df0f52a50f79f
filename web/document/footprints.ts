// Stitch footprints: the bounds of an object's computed stitches, cached per
// object value (held weakly) and valid only under the settings snapshot they
// were computed with. Size displays read the cache without computing while
// the worker fills it in the background.
//
//   const box = cachedFootprintUnion(objects) ?? 'computing';
//   storeFootprint(object, boundsFromWorker, jobKey);
import { derivedRules } from './derivedRules';
import type { DesignObject } from './model';
import { EMPTY_BOUNDS, hasBounds, pathBounds, unionBounds, type Bounds } from './paths/paths';

const cache = new WeakMap<DesignObject, { key: string; bounds: Bounds }>();

const currentKey = () => derivedRules().stitchSettingsKey();

export function storeFootprint(object: DesignObject, bounds: Bounds, key: string = currentKey()): void {
  cache.set(object, { key, bounds });
}

/** The footprint of the object, computed on this thread and cached when missing. */
export function stitchFootprint(object: DesignObject, key: string = currentKey()): Bounds {
  const hit = cache.get(object);
  if (hit && hit.key === key) return hit.bounds;
  let b = EMPTY_BOUNDS;
  for (const s of derivedRules().objectStitches(object) ?? []) {
    if (s.cmd === 'stitch') b = unionBounds(b, { minX: s.x, minY: s.y, maxX: s.x, maxY: s.y });
  }
  if (!hasBounds(b)) b = pathBounds(object.path);
  cache.set(object, { key, bounds: b });
  return b;
}

/** The union of the objects' footprints, or null when it is not finite. */
export function footprintUnion(objects: readonly DesignObject[]): Bounds | null {
  const key = currentKey();
  const b = objects.reduce((u, o) => unionBounds(u, stitchFootprint(o, key)), EMPTY_BOUNDS);
  return hasBounds(b) ? b : null;
}

/** The union when every object has a valid cached footprint; never computes. */
export function cachedFootprintUnion(objects: readonly DesignObject[]): Bounds | null {
  const key = currentKey();
  let b = EMPTY_BOUNDS;
  for (const o of objects) {
    const hit = cache.get(o);
    if (!hit || hit.key !== key) return null;
    b = unionBounds(b, hit.bounds);
  }
  return hasBounds(b) ? b : null;
}

/** Stores a footprints job's answer, one per object in order, under the key the job started with. */
export function storeFootprints(objects: readonly DesignObject[], footprints: readonly Bounds[], key: string): void {
  if (footprints.length !== objects.length) throw new Error('incomplete object footprints');
  objects.forEach((o, i) => storeFootprint(o, footprints[i]!, key));
}
