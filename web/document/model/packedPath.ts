// Paths in the flat form the engine's binding reads (engine/model/path.h),
// and `PackedPath`, a model path that keeps its coordinates in that form.
//
// Flat form: the sub-path count, then per sub-path `closed` (0/1) and the
// anchor count, then nine numbers per anchor: x, y, smooth (0/1), then for
// hIn and for hOut a presence flag (0/1) and x, y (0, 0 when absent).
//
// A whole-design move builds a new outline for every object; as records that
// is hundreds of thousands of small objects per move (and per undo step),
// while a packed outline is one typed array made in one tight loop and handed
// to the engine as it is. A `PackedPath` reads as an ordinary path record:
// `subpaths` is an enumerable property built from the numbers on first read,
// so JSON, spreading, structured cloning and equality in tests see the
// record; the built records are held weakly and rebuilt when needed again.
// The numbers are never changed after construction.
//
//   const moved = new PackedPath(transformFlat(packPath(path), m));
//   moved.subpaths[0].anchors[0].p;   // records, built on demand
import type { Anchor, Path, SubPath } from './path';

/** Numbers per anchor in the flat form. */
export const ANCHOR_STRIDE = 9;

export class PackedPath implements Path {
  readonly #flat: Float64Array;
  #records: WeakRef<readonly SubPath[]> | null = null;
  declare readonly subpaths: readonly SubPath[];

  constructor(flat: Float64Array) {
    this.#flat = flat;
    Object.defineProperty(this, 'subpaths', { enumerable: true, get: () => this.#subpaths() });
  }

  /** The flat form; callers must not change it. */
  get flat(): Float64Array {
    return this.#flat;
  }

  #subpaths(): readonly SubPath[] {
    let records = this.#records?.deref();
    if (!records) {
      records = readPath(this.#flat, 0)[0].subpaths;
      this.#records = new WeakRef(records);
    }
    return records;
  }
}

/** The flat form of a path that the binding reads. */
export function packPath(path: Path): Float64Array {
  if (path instanceof PackedPath) return path.flat;
  let size = 1;
  for (const s of path.subpaths) size += 2 + ANCHOR_STRIDE * s.anchors.length;
  const flat = new Float64Array(size);
  let i = 0;
  flat[i++] = path.subpaths.length;
  for (const s of path.subpaths) {
    flat[i++] = s.closed ? 1 : 0;
    flat[i++] = s.anchors.length;
    for (const a of s.anchors) {
      flat[i++] = a.p.x;
      flat[i++] = a.p.y;
      flat[i++] = a.smooth ? 1 : 0;
      for (const h of [a.hIn, a.hOut]) {
        flat[i++] = h ? 1 : 0;
        flat[i++] = h ? h.x : 0;
        flat[i++] = h ? h.y : 0;
      }
    }
  }
  return flat;
}

/** Reads a path back from its flat form, starting at `at`; answers the next position. */
export function readPath(flat: Float64Array, at: number): [Path, number] {
  let i = at;
  const subpaths: SubPath[] = [];
  const count = flat[i++]!;
  for (let s = 0; s < count; s++) {
    const closed = flat[i++] === 1;
    const n = flat[i++]!;
    const anchors: Anchor[] = [];
    for (let k = 0; k < n; k++) {
      const p = { x: flat[i]!, y: flat[i + 1]! };
      const smooth = flat[i + 2] === 1;
      const hIn = flat[i + 3] === 1 ? { x: flat[i + 4]!, y: flat[i + 5]! } : null;
      const hOut = flat[i + 6] === 1 ? { x: flat[i + 7]!, y: flat[i + 8]! } : null;
      anchors.push({ p, hIn, hOut, smooth });
      i += ANCHOR_STRIDE;
    }
    subpaths.push({ closed, anchors });
  }
  return [{ subpaths }, i];
}

// Flat paths are carved from shared chunks: a whole-design move makes a few
// allocations instead of one per object, which the garbage collector, which
// tracks every buffer, would otherwise have to sweep one by one. A chunk is
// freed once no path in it is held any more.
const CHUNK_NUMBERS = 1 << 17;
let chunk = new Float64Array(0);
let chunkUsed = 0;

/** A zeroed array of n numbers for a new flat path. */
export function allocateFlat(n: number): Float64Array {
  if (n > CHUNK_NUMBERS / 8) return new Float64Array(n);
  if (chunkUsed + n > chunk.length) {
    chunk = new Float64Array(CHUNK_NUMBERS);
    chunkUsed = 0;
  }
  const out = chunk.subarray(chunkUsed, chunkUsed + n);
  chunkUsed += n;
  return out;
}

/**
 * The flat path carried through the affine [a, b, c, d, e, f]: every anchor
 * point and every present handle maps to (a·x + c·y + e, b·x + d·y + f).
 */
export function transformFlat(flat: Float64Array, m: readonly [number, number, number, number, number, number]): Float64Array {
  const [a, b, c, d, e, f] = m;
  const out = allocateFlat(flat.length);
  out.set(flat);
  let i = 0;
  const count = flat[i++]!;
  for (let s = 0; s < count; s++) {
    const n = flat[i + 1]!;
    i += 2;
    for (let k = 0; k < n; k++, i += ANCHOR_STRIDE) {
      let x = flat[i]!,
        y = flat[i + 1]!;
      out[i] = a * x + c * y + e;
      out[i + 1] = b * x + d * y + f;
      if (flat[i + 3] === 1) {
        ((x = flat[i + 4]!), (y = flat[i + 5]!));
        out[i + 4] = a * x + c * y + e;
        out[i + 5] = b * x + d * y + f;
      }
      if (flat[i + 6] === 1) {
        ((x = flat[i + 7]!), (y = flat[i + 8]!));
        out[i + 7] = a * x + c * y + e;
        out[i + 8] = b * x + d * y + f;
      }
    }
  }
  return out;
}

/** Whether two flat paths have the same sub-paths with the same numbers of anchors. */
export function sameStructure(a: Float64Array, b: Float64Array): boolean {
  if (a[0] !== b[0] || a.length !== b.length) return false;
  let i = 1;
  for (let s = 0; s < a[0]!; s++) {
    if (a[i + 1] !== b[i + 1]) return false;
    i += 2 + ANCHOR_STRIDE * a[i + 1]!;
  }
  return true;
}

/** The index of the n-th anchor's x in the flat form, counting through the sub-paths; -1 past the last. */
export function anchorOffset(flat: Float64Array, n: number): number {
  let i = 1;
  for (let s = 0; s < flat[0]!; s++) {
    const count = flat[i + 1]!;
    if (n < count) return i + 2 + ANCHOR_STRIDE * n;
    n -= count;
    i += 2 + ANCHOR_STRIDE * count;
  }
  return -1;
}

/** Calls f with the index of every anchor's x in the flat form, in path order, until f answers false. */
export function everyAnchor(flat: Float64Array, f: (at: number) => boolean): boolean {
  let i = 1;
  for (let s = 0; s < flat[0]!; s++) {
    const count = flat[i + 1]!;
    i += 2;
    for (let k = 0; k < count; k++, i += ANCHOR_STRIDE) if (!f(i)) return false;
  }
  return true;
}
