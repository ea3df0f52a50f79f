// Edit sets: the prepared result of an object tool (booleans, splitting,
// knock-outs) applied in one step: outlines replaced, objects removed and
// added in the right stacking places, then the follow-ups.
//
//   const result = applyObjectEdits(project, { update: [{ id, path }], remove: ['b'], add: [merged], addSlot: { [merged.id]: 'b' } });
import type { DesignObject, Path, Project } from '../model';
import type { StitchParams } from '../model/params';
import { derivedRules } from '../derivedRules';
import { pathFollowUps, removalFollowUps } from '../paths/pathEdits';
import { deepCopy, detachFromGenerator, objectsById } from '../projectRecords';

export interface ObjectEditSet {
  readonly update?: readonly { readonly id: string; readonly path: Path; readonly paramsPatch?: Partial<StitchParams> }[];
  readonly remove?: readonly string[];
  readonly add?: readonly DesignObject[];
  /** Added object id to the removed object whose place it takes. */
  readonly addSlot?: Readonly<Record<string, string>>;
  readonly addAtBottom?: boolean;
  /** The new selection; default the added ids. */
  readonly select?: readonly string[];
}

export type EditSetResult = { project: Project; selection: string[] } | { refused: 'symmetry.dissolveFirst' } | null;

export function applyObjectEdits(project: Project, edits: ObjectEditSet): EditSetResult {
  const update = edits.update ?? [];
  const remove = new Set(edits.remove ?? []);
  const add = (edits.add ?? []).map(deepCopy);
  const byId = objectsById(project.objects);
  const touched = [...update.map((u) => u.id), ...remove].map((id) => byId.get(id)).filter((o): o is DesignObject => !!o);
  if ((remove.size > 0 || add.length > 0) && touched.some((o) => o.symmetry)) return { refused: 'symmetry.dissolveFirst' };
  const updates = new Map(update.filter((u) => byId.has(u.id)).map((u) => [u.id, u]));
  if (updates.size === 0 && ![...remove].some((id) => byId.has(id)) && add.length === 0) return null;
  const slots = edits.addSlot ?? {};
  const slotted = new Map<string, DesignObject[]>();
  const loose: DesignObject[] = [];
  for (const o of add) {
    const slot = slots[o.id];
    if (slot && remove.has(slot) && byId.has(slot)) slotted.set(slot, [...(slotted.get(slot) ?? []), o]);
    else loose.push(o);
  }
  const firstRemoved = project.objects.find((o) => remove.has(o.id))?.id;
  const objects: DesignObject[] = [];
  if (edits.addAtBottom) objects.push(...loose);
  for (const o of project.objects) {
    if (remove.has(o.id)) {
      objects.push(...(slotted.get(o.id) ?? []));
      if (!edits.addAtBottom && o.id === firstRemoved) objects.push(...loose);
      continue;
    }
    const u = updates.get(o.id);
    objects.push(u ? { ...detachFromGenerator(o), path: deepCopy(u.path), params: { ...o.params, ...u.paramsPatch } as StitchParams } : o);
  }
  if (!edits.addAtBottom && firstRemoved === undefined) objects.push(...loose);
  const replacedBy = new Map([...slotted].map(([old, list]) => [old, list.map((o) => o.id)]));
  let out = derivedRules().expandIthReferences({ ...project, objects }, replacedBy);
  out = removalFollowUps(out, remove);
  out = pathFollowUps(out, new Set(updates.keys()));
  const exists = objectsById(out.objects);
  const selection = (edits.select ?? add.map((o) => o.id)).filter((id) => exists.has(id));
  return { project: out, selection };
}
