// The project store's object actions: adding, removing and updating design
// objects, their outlines and edit sets, redwork and the basting frame.
import { placeBastingFrame } from '../../document/edits/bastingFrame';
import { derivedRules } from '../../document/derivedRules';
import { applyObjectEdits, type ObjectEditSet } from '../../document/edits/editSets';
import type { DesignObject, Path, Project } from '../../document/model';
import type { StitchParams } from '../../document/model/params';
import { connectNodes, pathFollowUps, removalFollowUps, type NodeRef } from '../../document/paths/pathEdits';
import { deepCopy, findObject, mapObjects, withField } from '../../document/projectRecords';
import { createRedwork, dissolveRedwork } from '../../document/edits/redwork';
import { stripGradient } from '../../document/tracking';
import type { StoreCore } from './projectStoreCore';

/** Removes the objects with their follow-ups: a removed gradient partner strips its primary's gradient. */
export function removeWithFollowUps(core: StoreCore, ids: readonly string[]): void {
  const project = core.project();
  const removed = new Set(ids.filter((id) => findObject(project, id)));
  if (removed.size === 0) return;
  const partnersOf = new Set(
    project.objects
      .filter((o) => removed.has(o.id) && o.params.mode === 'fill' && o.params.gradient?.part === 2 && o.genId && !removed.has(o.genId))
      .map((o) => o.genId!),
  );
  const next: Project = {
    ...project,
    objects: project.objects.filter((o) => !removed.has(o.id)).map((o) => (partnersOf.has(o.id) ? stripGradient(o) : o)),
  };
  core.commit(removalFollowUps(next, removed), { selection: core.state.selection.filter((id) => !removed.has(id)) });
}

export function objectActions(core: StoreCore) {
  const updateFields = (list: readonly { id: string; partial: Partial<DesignObject> }[], guardStitchFonts: boolean) => {
    const partials = new Map<string, Partial<DesignObject>>();
    for (const { id, partial } of list) partials.set(id, { ...partials.get(id), ...partial });
    core.commit(
      mapObjects(core.project(), (o) => {
        const partial = partials.get(o.id);
        if (!partial) return o;
        if (guardStitchFonts && o.stitchSource && ('path' in partial || 'params' in partial || 'stitchSource' in partial)) return o;
        const keys = Object.keys(partial) as (keyof DesignObject)[];
        return keys.every((k) => o[k] === partial[k]) ? o : ({ ...o, ...partial, id: o.id } as DesignObject);
      }),
    );
  };
  const updateParamsOf = (list: readonly { id: string; params: StitchParams }[]) => {
    const byId = new Map(list.map((u) => [u.id, u.params]));
    core.commit(mapObjects(core.project(), (o) => (byId.has(o.id) && !o.stitchSource ? { ...o, params: deepCopy(byId.get(o.id)!) } : o)));
  };
  const actions = {
    addObjects(objects: readonly DesignObject[], axisId?: string, sector?: unknown) {
      if (objects.length === 0) return;
      const added = objects.map(deepCopy);
      const ids = added.map((o) => o.id);
      core.guarded(() => {
        let next: Project = { ...core.project(), objects: [...core.project().objects, ...added] };
        if (axisId !== undefined) {
          const rules = derivedRules();
          next = sector === undefined ? rules.createSymmetryCopies(next, axisId, ids) : rules.createJoinedSymmetry(next, axisId, ids, sector);
        }
        core.commit(next, { selection: ids });
      });
    },
    removeObjects: (ids: readonly string[]) => core.guarded(() => removeWithFollowUps(core, ids)),
    updateObject: (id: string, partial: Partial<DesignObject>) => core.guarded(() => updateFields([{ id, partial }], false)),
    updateObjectsMany: (list: readonly { id: string; partial: Partial<DesignObject> }[]) => core.guarded(() => updateFields(list, true)),
    updateParams: (id: string, params: StitchParams) => core.guarded(() => updateParamsOf([{ id, params }])),
    updateParamsMany: (list: readonly { id: string; params: StitchParams }[]) => core.guarded(() => updateParamsOf(list)),
    setObjectPath(id: string, path: Path, paramsPatch?: Partial<StitchParams>) {
      const o = findObject(core.project(), id);
      if (!o || o.stitchSource) return;
      core.guarded(() => {
        let next: DesignObject = { ...withField(o, 'genId', undefined), path: deepCopy(path), params: { ...o.params, ...paramsPatch } as StitchParams };
        if (o.params.mode === 'ith' || o.paramsByMode?.ith) next = derivedRules().carryIthParams(o, next);
        const replaced = mapObjects(core.project(), (x) => (x.id === id ? next : x));
        core.commit(pathFollowUps(replaced, new Set([id]), { dropDerived: true, rederive: true }));
      });
    },
    applyObjectEdits: (edits: ObjectEditSet) => core.guarded(() => core.apply(applyObjectEdits(core.project(), edits))),
    connectNodes(a: NodeRef, b: NodeRef): boolean {
      let joined = false;
      core.guarded(() => {
        joined = core.apply(connectNodes(core.project(), core.state.selection, a, b));
      });
      return joined;
    },
    createRedwork(ids: readonly string[], options: { name: string; gapMm: number; stitchLenMm: number }): boolean {
      let made = false;
      core.guarded(() => {
        made = core.apply(createRedwork(core.project(), ids, options));
      });
      return made;
    },
    dissolveRedwork: (ids: readonly string[], baseName: string) => core.guarded(() => core.apply(dissolveRedwork(core.project(), ids, baseName))),
    placeBastingFrame: (name: string) => core.guarded(() => core.apply(placeBastingFrame(core.project(), name, core.running()))),
  };
  return actions;
}
