// The shapes the engine's binding answers with (typed-array copies and small
// records), inside the replies of reply.ts where a function can fail; the
// wrappers in this folder turn them into the page's values.
import type { Path } from '../document/model';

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

export type ImportedKind = 'fill' | 'satin' | 'running';

/** One shape of a drawing: its path in millimetres and the index of its colour. */
export interface ImportedShape {
  readonly name: string;
  readonly path: Path;
  readonly color: number;
  readonly kind: ImportedKind;
  /** Satin: the stroke's width. */
  readonly widthMm?: number;
  /** Shapes split from one outline share a group number. */
  readonly group?: number;
}

/** A warning by its translation key, the values of its braces and the importer's own text. */
export interface ImportWarning {
  readonly key: string;
  readonly params: Readonly<Record<string, string | number>>;
  readonly text: string;
}

export interface ImportedDrawing {
  readonly objects: readonly ImportedShape[];
  readonly colors: readonly { readonly hex: string; readonly name: string }[];
  readonly warnings: readonly ImportWarning[];
}

/** Centre lines as the worker transfers them: six numbers and a flag byte per anchor, offsets with the total last. */
export interface PackedLines {
  readonly coords: Float64Array;
  readonly flags: Uint8Array;
  readonly subpathStarts: Uint32Array;
  readonly closed: Uint8Array;
  readonly lineStarts: Uint32Array;
  readonly colors: Uint32Array;
  readonly meta: { readonly paletteHex: readonly string[]; readonly detectedLineArt: boolean };
}

/** Traced regions as the worker transfers them: every region's path in one flat array, a palette index and an area (mm²) each. */
export interface PackedRegions {
  readonly paths: Float64Array;
  readonly colors: Uint32Array;
  readonly areas: Float64Array;
  readonly meta: { readonly paletteHex: readonly string[] };
}

/** A post-processed region with its path in flat form. */
export interface BindingPostProcessed {
  kind: ImportedKind;
  widthMm?: number;
  fillAngleDeg?: number;
  path: Float64Array;
}
