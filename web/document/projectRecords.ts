// Record-level edits of a project that keep every unchanged record by
// reference: replacing objects, writing optional fields, looking objects up by
// id. Every document operation builds its result through these, so "nothing
// changed" is always answered with the very same value.
//
//   const next = mapObjects(project, (o) => (o.id === id ? { ...o, name } : o));
//   next === project;   // when no object changed
import { PackedPath } from './model/packedPath';
import type { DesignObject, Generator, Project } from './model';
import type { FillParams, StitchParams } from './model/params';

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

const indexes = new WeakMap<readonly DesignObject[], Map<string, DesignObject>>();

/** The objects by id, cached per object list. */
export function objectsById(objects: readonly DesignObject[]): Map<string, DesignObject> {
  let index = indexes.get(objects);
  if (!index) indexes.set(objects, (index = new Map(objects.map((o) => [o.id, o]))));
  return index;
}

export const findObject = (project: Project, id: string) => objectsById(project.objects).get(id);

/** The list with f applied to each item; the same list when f changed none. */
export function mapList<T>(list: readonly T[], f: (item: T, index: number) => T): readonly T[] {
  let out: T[] | null = null;
  list.forEach((item, i) => {
    const next = f(item, i);
    if (next !== item) (out ??= list.slice())[i] = next;
  });
  return out ?? list;
}

export function withObjects(project: Project, objects: readonly DesignObject[]): Project {
  if (objects === project.objects) return project;
  if (objects.length === project.objects.length && objects.every((o, i) => o === project.objects[i])) return project;
  return { ...project, objects };
}

export const mapObjects = (project: Project, f: (o: DesignObject, i: number) => DesignObject) => withObjects(project, mapList(project.objects, f));

/** The record with `key` set to `value`, or without the key for undefined; the same record when nothing differs. */
export function withField<T extends object, K extends keyof T>(record: T, key: K, value: T[K] | undefined): T {
  if (value === undefined) {
    if (!(key in record)) return record;
    const copy = { ...record } as Mutable<T>;
    delete copy[key];
    return copy;
  }
  return record[key] === value ? record : { ...record, [key]: value };
}

/** A map field written back: an empty map leaves the field out. */
export function withMap<K extends 'generators' | 'groupNames' | 'symmetryAxes' | 'symmetryLinks'>(project: Project, key: K, map: Project[K]): Project {
  return withField(project, key, map && Object.keys(map).length > 0 ? map : undefined);
}

export function withGenerator(project: Project, id: string, generator: Generator | undefined): Project {
  const current = project.generators?.[id];
  if (current === generator) return project;
  const { [id]: _old, ...rest } = project.generators ?? {};
  return withMap(project, 'generators', generator ? { ...rest, [id]: generator } : rest);
}

/** The ids of the objects a generator produced, in list order. */
export const generatorMembers = (project: Project, genId: string) => project.objects.filter((o) => o.genId === genId);

/** The fill parameter records of an object: its params and every remembered mode's. */
export function mapFillParams(object: DesignObject, f: (p: FillParams) => FillParams): DesignObject {
  const one = (p: StitchParams): StitchParams => (p.mode === 'fill' ? f(p) : p);
  let next = object;
  const params = one(object.params);
  if (params !== object.params) next = { ...next, params };
  if (object.paramsByMode) {
    let changed = false;
    const byMode: Record<string, StitchParams> = {};
    for (const [mode, p] of Object.entries(object.paramsByMode)) {
      const q = one(p!);
      if (q !== p) changed = true;
      byMode[mode] = q;
    }
    if (changed) next = { ...next, paramsByMode: byMode };
  }
  return next;
}

/** The object without a `genId` (and, where asked, without its pattern pose). */
export function detachFromGenerator(object: DesignObject, dropPose = false): DesignObject {
  const loose = withField(object, 'genId', undefined);
  return dropPose ? withField(loose, 'patternPose', undefined) : loose;
}

/** Removes the objects with the given ids; the same project when none of them exists. */
export function removeObjectIds(project: Project, ids: ReadonlySet<string>): Project {
  if (ids.size === 0 || !project.objects.some((o) => ids.has(o.id))) return project;
  return { ...project, objects: project.objects.filter((o) => !ids.has(o.id)) };
}

/** Deep copy of a JSON-like record (objects, paths, parameters). */
export function deepCopy<T>(value: T): T {
  if (typeof value !== 'object' || value === null) return value;
  if (value instanceof PackedPath) return new PackedPath(value.flat.slice()) as T;
  if (ArrayBuffer.isView(value)) return (value as unknown as Float64Array).slice() as T;
  if (Array.isArray(value)) return value.map(deepCopy) as T;
  const copy: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) copy[key] = deepCopy(field);
  return copy as T;
}

/** Plain-data equality for small records (basting frame, compensation settings). */
export const sameContent = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
