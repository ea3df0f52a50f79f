// The shapes the engine's binding answers with (typed-array copies and small
// records), inside the replies of reply.ts where a function can fail; the
// wrappers in this folder turn them into the page's values.

/** Point lists back to back: list i holds points offsets[i] to offsets[i + 1] - 1. */
export interface BindingPolylines {
  xy: Float64Array;
  offsets: Uint32Array;
}

/** Flattened sub-paths with their closed flags. */
export interface BindingSubpaths extends BindingPolylines {
  closed: Uint8Array;
}

/** Region rings (outline first, then holes) and the ring count of each polygon. */
export interface BindingRegion extends BindingPolylines {
  polygons: Uint32Array;
}

export interface BindingBounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface BindingPathDistance {
  ax: number;
  ay: number;
  bx: number;
  by: number;
  distance: number;
  complete: boolean;
}

/** The engine's ring index, an object in the module's memory: delete() frees it. */
export interface BindingRingIndex {
  contains(x: number, y: number): boolean;
  distance(x: number, y: number): number;
  segmentCuts(ax: number, ay: number, bx: number, by: number): Float64Array;
  delete(): void;
}

/** Arc-length access to one polyline in the module's memory: delete() frees it. */
export interface BindingPolylineWalker {
  length(): number;
  /** [px, py, tx, ty] at arc length s. */
  at(s: number): Float64Array;
  delete(): void;
}

/** Per path 0 (nothing left), 1 (unchanged) or 2 (the next of `paths`, a flat path list). */
export interface BindingKnockout {
  status: Uint8Array;
  paths: Float64Array;
}

/** Centre-line branches: points per branch, a width per point, closed flags. */
export interface BindingCenterlines extends BindingPolylines {
  widths: Float64Array;
  closed: Uint8Array;
}

/** The typed arrays a job reply or seed carries beside its JSON record. */
export type BindingFlatArray = Float64Array | Uint8Array | Uint32Array;

/** A job's answer: its result record, in which {"$array": i} stands for arrays[i]. */
export interface BindingJobResult {
  kind: string;
  json: string;
  arrays: BindingFlatArray[];
}

/** The memory budget the engine's run caches register their entries with. */
export interface BindingCacheBudget {
  remember(name: string, bytes: number): void;
  forget(name: string): void;
}
