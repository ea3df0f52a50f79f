// The stacking order of objects (the order they are stitched in) and their
// groups. Each operation answers the same project when nothing changes.
//
//   const next = moveObjectsRelative(project, ['a', 'b'], 'c');   // a, b now right before c
import type { DesignObject, Project } from './model';
import { mapObjects, withField, withObjects } from './projectRecords';
import { randomUuid } from '../platform/uuid';

export function reorderObject(project: Project, id: string, index: number): Project {
  const from = project.objects.findIndex((o) => o.id === id);
  if (from < 0 || !Number.isFinite(index)) return project;
  const rest = project.objects.filter((_, i) => i !== from);
  const to = Math.min(rest.length, Math.max(0, Math.round(index)));
  return withObjects(project, [...rest.slice(0, to), project.objects[from]!, ...rest.slice(to)]);
}

/** Takes over the order when `ids` is a permutation of all object ids. */
export function applyObjectOrder(project: Project, ids: readonly string[]): Project {
  const byId = new Map(project.objects.map((o) => [o.id, o]));
  if (ids.length !== byId.size || new Set(ids).size !== ids.length || !ids.every((id) => byId.has(id))) return project;
  return withObjects(
    project,
    ids.map((id) => byId.get(id)!),
  );
}

/**
 * Moves the objects (keeping their order) before `beforeId`, or to the end
 * for null, and sets their group (or clears it for no group id).
 */
export function moveObjectsRelative(project: Project, ids: readonly string[], beforeId: string | null, groupId?: string): Project {
  const moving = new Set(ids);
  if (beforeId !== null && moving.has(beforeId)) return project;
  const moved = project.objects.filter((o) => moving.has(o.id)).map((o) => withField(o, 'groupId', groupId));
  if (moved.length === 0) return project;
  const rest = project.objects.filter((o) => !moving.has(o.id));
  const at = beforeId === null ? rest.length : rest.findIndex((o) => o.id === beforeId);
  if (at < 0) return project;
  return withObjects(project, [...rest.slice(0, at), ...moved, ...rest.slice(at)]);
}

function toEnd(project: Project, ids: readonly string[], front: boolean): Project {
  const moving = new Set(ids);
  const picked = project.objects.filter((o) => moving.has(o.id));
  const rest = project.objects.filter((o) => !moving.has(o.id));
  return withObjects(project, front ? [...rest, ...picked] : [...picked, ...rest]);
}

export const bringToFront = (project: Project, ids: readonly string[]) => toEnd(project, ids, true);
export const sendToBack = (project: Project, ids: readonly string[]) => toEnd(project, ids, false);

const inSet = (ids: readonly string[]) => {
  const set = new Set(ids);
  return (o: DesignObject) => set.has(o.id);
};

export function groupObjects(project: Project, ids: readonly string[]): Project {
  const picked = inSet(ids);
  if (!project.objects.some(picked)) return project;
  const group = randomUuid();
  return mapObjects(project, (o) => (picked(o) ? { ...o, groupId: group } : o));
}

export function ungroupObjects(project: Project, ids: readonly string[]): Project {
  const picked = inSet(ids);
  return mapObjects(project, (o) => (picked(o) ? withField(o, 'groupId', undefined) : o));
}

/** Stores the trimmed name of a group; an empty name removes the entry. */
export function renameGroup(project: Project, groupId: string, name: string): Project {
  const trimmed = name.trim();
  const names = project.groupNames ?? {};
  if ((names[groupId] ?? '') === trimmed) return project;
  const { [groupId]: _old, ...rest } = names;
  const next = trimmed === '' ? rest : { ...rest, [groupId]: trimmed };
  return withField(project, 'groupNames', Object.keys(next).length > 0 ? next : undefined);
}
