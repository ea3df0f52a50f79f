// Instance sets: what the thread renderer draws. One entry per stitch
// segment: its ends in millimetres, its colour and its depth (later stitches
// lie in front), with the run of segments of each design object.

export interface InstanceRange {
  readonly start: number;
  readonly count: number;
}

export interface InstanceSet {
  /** x0, y0, x1, y1 per segment (mm). */
  readonly segs: Float32Array;
  /** r, g, b in 0..1 per segment. */
  readonly cols: Float32Array;
  /** 0..1 per segment. */
  readonly depth: Float32Array;
  readonly count: number;
  /** Object id -> its segments, in stitching order; empty when the set was not built per object. */
  readonly ranges: ReadonlyMap<string, InstanceRange>;
}

export const EMPTY_INSTANCES: InstanceSet = {
  segs: new Float32Array(0),
  cols: new Float32Array(0),
  depth: new Float32Array(0),
  count: 0,
  ranges: new Map(),
};

/** The range clipped to a set of `count` segments: start in 0..count, count to what is left. */
export function clipRange(count: number, range?: InstanceRange): InstanceRange {
  if (!range) return { start: 0, count };
  const start = Math.max(0, Math.min(count, Math.floor(range.start)));
  return { start, count: Math.max(0, Math.min(count - start, Math.floor(range.count))) };
}

export const instanceBytes = (set: InstanceSet): number => set.segs.byteLength + set.cols.byteLength + set.depth.byteLength;
