// Symmetry's geometry under the engine's names: an axis's transforms, and
// for joined symmetry the sector of a point, clamping points and drawn lines into a sector, clipping a source to
// it, and the joined components. One implementation in the engine serves
// the page, the worker and the project reader, which compares stored
// components with a fresh computation.
//
// Components are cached per source path record (held weakly), at most 8
// parameter sets each.
//
//   installJoinedSymmetryEngine(await loadEngine());
//   const { components } = joinedComponents(source.path, axis, 0, undefined, 2);
import type { EngineModule } from './engine';
import { engineSlot } from './engineSlot';
import type { Path, Point } from './geometry';
import { unwrap } from './reply';

type JoinedEngine = Pick<EngineModule, 'joinedSymmetryQuery'>;

const slot = engineSlot<JoinedEngine>('joined symmetry');

/** Gives this module the engine copy it calls (the main thread's or a worker's). */
export function installJoinedSymmetryEngine(module: JoinedEngine): void {
  slot.install(module);
}

/** The parts of a symmetry axis that its sectors depend on. */
export interface AxisGeometry {
  readonly center: Point;
  readonly angleDeg: number;
  readonly count: number;
}

export interface WidthStopRecord {
  readonly position: number;
  readonly widthMm: number;
}

/** One joined component: a closed outline or a centreline network. */
export interface JoinedComponentRecord {
  /** Sorted variants joined by ".", "#" and a running number: "0.1#0". */
  readonly key: string;
  readonly variants: readonly number[];
  readonly path: Path;
  readonly centerline: boolean;
  /** One per sub-path for centreline components of a satin with a width profile. */
  readonly profiles: readonly (readonly WidthStopRecord[])[];
}

export interface JoinedComponents {
  /** The source clipped to its sector. */
  readonly source: Path;
  readonly components: readonly JoinedComponentRecord[];
}

interface PathLike {
  readonly subpaths: readonly { readonly closed: boolean; readonly anchors: readonly unknown[] }[];
}

// A refusal throws an EngineError whose code is a "symmetry." key for the user's refusals.
function query<T>(name: string, args: Record<string, unknown>): T {
  return unwrap(slot.get().joinedSymmetryQuery(name, JSON.stringify(args))) as T;
}

const axisArg = (axis: AxisGeometry) => ({ center: { x: axis.center.x, y: axis.center.y }, angleDeg: axis.angleDeg, count: axis.count });

/**
 * The 2·count transforms [a, b, c, d, e, f] of an axis by variant (the
 * identity, the rotations, then the reflections across the mirror lines).
 * Throws an EngineError "symmetry.invalidAxis" whose message is "invalid
 * symmetry axis" or "invalid symmetry count".
 */
export const axisTransforms = (axis: AxisGeometry): [number, number, number, number, number, number][] => query('transforms', { axis: axisArg(axis) });

/** The sector that contains the point. */
export const sectorOf = (axis: AxisGeometry, point: Point): number => query<number>('sectorOf', { axis: axisArg(axis), point });

/** The nearest boundary point for a point outside the sector or within `tolerance` of its boundary; else the point. */
export const clampToSector = (axis: AxisGeometry, sector: number, point: Point, tolerance = 0): Point =>
  query<Point>('clampPoint', { axis: axisArg(axis), sector, point, tolerance });

/** A drawn line held inside the sector (crossings inserted, the centre where it passes behind). */
export const clampPolylineToSector = (points: readonly Point[], axis: AxisGeometry, sector: number, tolerance: number): Point[] =>
  query<Point[]>('clampPolyline', { axis: axisArg(axis), sector, points, tolerance });

/** The working part of a source in its sector; throws "symmetry.joined.invalidRegion" for a sector outside the axis. */
export const clipToSector = (path: PathLike, axis: AxisGeometry, sector: number): Path => query<Path>('clip', { axis: axisArg(axis), sector, path });

const MAX_KEYS_PER_PATH = 8;
const cache = new WeakMap<object, Map<string, JoinedComponents>>();

/**
 * The joined components of a source path (the satin's width profile, when
 * valid, gives centreline chains their own profiles). Throws
 * an EngineError with "symmetry.tooLarge", "symmetry.joined.empty",
 * "symmetry.joined.unsupported" or "symmetry.joined.invalidRegion".
 */
export function joinedComponents(
  path: PathLike,
  axis: AxisGeometry,
  sector: number,
  widthProfile: readonly WidthStopRecord[] | undefined,
  widthMm: number,
): JoinedComponents {
  const key = JSON.stringify([axis.center, axis.angleDeg, axis.count, sector, widthProfile ?? null, widthMm]);
  let entries = cache.get(path);
  const hit = entries?.get(key);
  if (hit) return hit;
  const result = query<JoinedComponents>('components', { axis: axisArg(axis), sector, path, widthProfile: widthProfile ?? null });
  if (!entries || entries.size >= MAX_KEYS_PER_PATH) {
    entries = new Map();
    cache.set(path, entries);
  }
  entries.set(key, result);
  return result;
}
