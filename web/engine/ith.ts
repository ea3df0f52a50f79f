// The in-the-hoop parameters the page asks the engine for: the workflow
// template of a new object, its automatic turning opening, and carrying the
// construction points (openings, envelope axis, zipper, attachments) along
// when an object's outline changes.
//
// Records keep their identity wherever nothing changes: an object whose
// params need no carrying comes back as the same object.
//
//   installIthEngine(await loadEngine());
//   const params = ithTemplate(object.path, 'turn-flat');
//   const next = carryIthParams(before, after);          // by the affine between the outlines
//   const moved = carryIthParams(before, after, (p) => ({ x: p.x + 5, y: p.y }));
import type { EngineModule } from './engine';
import { engineSlot } from './engineSlot';
import { packPath, type Anchor, type Path, type Point } from './geometry';
import { unwrap } from './reply';

export type IthKind = 'turn-flat' | 'turn-filled' | 'raw-edge' | 'envelope' | 'zip-pouch';

/** The kinds this engine stitches; the engine holds the same list (a test keeps the two together). */
export const AVAILABLE_ITH_KINDS: readonly IthKind[] = ['turn-flat', 'turn-filled', 'raw-edge', 'envelope'];

/** Whether the params are in-the-hoop params of a kind this engine cannot stitch. */
export function isUnavailableIthParams(params: unknown): boolean {
  return isIth(params) && !(AVAILABLE_ITH_KINDS as readonly unknown[]).includes(params.kind);
}

/** The first visible object in mode "ith" whose kind this engine cannot stitch. */
export function unavailableIthObject<O extends { readonly visible?: boolean; readonly params?: unknown }>(objects: readonly O[]): O | undefined {
  return objects.find((o) => o.visible !== false && isUnavailableIthParams(o.params));
}

/** An opening of the seam: ring (sub-path index), position (fraction of its perimeter), length, purpose. */
export interface IthOpening {
  readonly ring: number;
  readonly position: number;
  readonly lengthMm: number;
  readonly purpose: 'turn' | 'fill';
}

/** An ITH parameter record as the engine reads it (engine/model/ith_params.h). */
export interface IthRecord {
  readonly mode: 'ith';
  readonly kind: IthKind;
  readonly [field: string]: unknown;
}

/** A path as the document holds it (read-only records). */
export interface PathLike {
  readonly subpaths: readonly { readonly closed: boolean; readonly anchors: readonly Anchor[] }[];
}

type IthEngine = Pick<EngineModule, 'assignIthMotifs' | 'ithTemplate' | 'autoOpenings' | 'withAutoOpenings' | 'ithCarriedPoints' | 'transportIthParams'>;

const slot = engineSlot<IthEngine>('ith');

/** Gives this module the engine copy it calls (the main thread's or a worker's). */
export function installIthEngine(module: IthEngine): void {
  slot.install(module);
}

const bound = (): IthEngine => slot.get();

const flat = (path: PathLike) => packPath(path as Path);

/** The engine's motif assignment of a project: owners, the issues that stop a compile, the objects of every motif step. */
export interface IthAssignment {
  /** Motif object id → the id of the ITH object that sews it. */
  readonly owners: Readonly<Record<string, string>>;
  /** In the order found, each (object, key) once; keys "ith.error." + closed, overlap, motifOutside, motifGeometry or workflow. */
  readonly issues: readonly { readonly objectId: string; readonly objectName: string; readonly messageKey: string }[];
  /** ITH object id → per step the ids it sews, null for steps other than motif steps. */
  readonly steps: Readonly<Record<string, readonly (readonly string[] | null)[]>>;
}

/** The motif assignment the compile, the package and the worksheet refuse a design by. */
export function assignIthMotifs(project: unknown): IthAssignment {
  return unwrap(bound().assignIthMotifs(JSON.stringify(project))) as IthAssignment;
}

/** The default workflow of a kind for this outline, with its automatic opening where the kind has one. */
export function ithTemplate(path: PathLike, kind: IthKind = 'turn-flat'): IthRecord {
  return unwrap(bound().ithTemplate(flat(path), kind)) as IthRecord;
}

/** At most one turning opening of lengthMm (or the largest halving that fits) on an outer ring. */
export function autoOpenings(path: PathLike, lengthMm = 30): IthOpening[] {
  return unwrap(bound().autoOpenings(flat(path), lengthMm)) as IthOpening[];
}

/** The params with an empty opening list filled, except for "raw-edge" and "envelope"; otherwise the same record. */
export function withAutoOpenings<T extends IthRecord>(path: PathLike, params: T): T {
  const filled = unwrap(bound().withAutoOpenings(flat(path), JSON.stringify(params))) as IthRecord | null;
  return filled ? { ...params, openings: filled.openings } : params;
}

// The fields the engine may rewrite when points are carried.
const CARRIED_FIELDS = ['openings', 'envelope', 'zip', 'attachments'] as const;

/**
 * The params carried from one outline to the next, by the point function or,
 * without one, the affine between the two outlines; the same record when
 * there is nothing to carry or no way to map it.
 */
export function transportIthParams<T extends IthRecord>(before: PathLike, after: PathLike, params: T, f?: (p: Point) => Point): T {
  const json = JSON.stringify(params);
  let mapped: Float64Array | null = null;
  if (f) {
    const points = unwrap(bound().ithCarriedPoints(flat(before), json));
    if (points.length === 0) return params;
    mapped = new Float64Array(points.length);
    for (let i = 0; i < points.length; i += 2) {
      const q = f({ x: points[i]!, y: points[i + 1]! });
      mapped[i] = q.x;
      mapped[i + 1] = q.y;
    }
  }
  const moved = unwrap(bound().transportIthParams(flat(before), flat(after), json, mapped)) as IthRecord | null;
  if (!moved) return params;
  const next: Record<string, unknown> = { ...params };
  for (const k of CARRIED_FIELDS) if (k in moved) next[k] = moved[k];
  return next as T;
}

interface ObjectWithIth {
  readonly path: PathLike;
  readonly params?: unknown;
  readonly paramsByMode?: { readonly ith?: unknown };
}

const isIth = (params: unknown): params is IthRecord => params !== null && typeof params === 'object' && (params as { mode?: unknown }).mode === 'ith';

/**
 * The new version of an object with its in-the-hoop params carried from the
 * old outline to the new one: when the outline changed while the params (or
 * the "ith" entry of paramsByMode) stayed the same record. Otherwise, and
 * when nothing moves, the new object itself.
 */
export function carryIthParams<O extends ObjectWithIth>(old: O, next: O, f?: (p: Point) => Point): O {
  if (old.path === next.path) return next;
  const carried = new Map<IthRecord, IthRecord>();
  const carry = (before: unknown, now: unknown): unknown => {
    if (now !== before || !isIth(now)) return now;
    let moved = carried.get(now);
    if (!moved) carried.set(now, (moved = transportIthParams(old.path, next.path, now, f)));
    return moved;
  };
  const params = carry(old.params, next.params);
  const byMode = next.paramsByMode;
  const ith = byMode && carry(old.paramsByMode?.ith, byMode.ith);
  if (params === next.params && ith === byMode?.ith) return next;
  return { ...next, params, ...(byMode && { paramsByMode: { ...byMode, ith } }) } as O;
}
