// The object ids an in-the-hoop record refers to (motif steps, prepared
// parts, attachments) and their upkeep when objects go away, are copied or
// are split: deleted or missing objects are removed from every ITH record of
// a project, copies refer to the copied objects, and split motifs are named
// by their parts.
//
//   const cleaned = pruneMissingIthReferences(project);   // after reading a file
//   const copied = remapIthReferences(params, new Map([['motif', 'motif copy']]));
import type { DesignObject, PatternGenerator, Project } from '../model';
import type { IthParams, StitchParams } from '../model/params';

interface IthStepRecord {
  readonly kind?: string;
  readonly action?: string;
  readonly messageKey?: string;
  readonly note?: string;
  readonly objectIds?: readonly string[];
}

interface IthAttachmentRecord {
  readonly partId: string;
}

const steps = (p: IthParams) => p.steps as readonly IthStepRecord[];
const attachments = (p: IthParams) => (p.attachments ?? []) as readonly IthAttachmentRecord[];

/** Every object id an ITH record refers to. */
export function ithReferencedIds(params: IthParams): string[] {
  return [...steps(params).flatMap((s) => s.objectIds ?? []), ...params.preparedPartIds, ...attachments(params).map((a) => a.partId)];
}

const isDefaultAttachStep = (s: IthStepRecord) => s.action === 'attach-parts' && s.messageKey === 'ith.action.attachParts' && (s.note ?? '').trim() === '';

/**
 * The record without references to `ids`: gone from motif steps, prepared
 * parts and attachments; when the last prepared part went, the default
 * attach-parts step (no note) goes too. The same record when nothing changed.
 */
export function removeIthReferences(params: IthParams, ids: ReadonlySet<string>): IthParams {
  if (!ithReferencedIds(params).some((id) => ids.has(id))) return params;
  let nextSteps = steps(params).map((s) => (s.objectIds?.some((id) => ids.has(id)) ? { ...s, objectIds: s.objectIds.filter((id) => !ids.has(id)) } : s));
  const parts = params.preparedPartIds.filter((id) => !ids.has(id));
  if (parts.length < params.preparedPartIds.length && parts.length === 0) nextSteps = nextSteps.filter((s) => !isDefaultAttachStep(s));
  return {
    ...params,
    steps: nextSteps,
    preparedPartIds: parts,
    ...(params.attachments && { attachments: attachments(params).filter((a) => !ids.has(a.partId)) }),
  };
}

/**
 * The record of a copied ITH object: references to objects that were not
 * copied are removed first (as `removeIthReferences` does), then every
 * remaining one names the copy. Params of other modes are returned as they are.
 */
export function remapIthReferences(params: StitchParams, idMap: ReadonlyMap<string, string>): StitchParams {
  if (params.mode !== 'ith') return params;
  const ith = removeIthReferences(params, new Set(ithReferencedIds(params).filter((id) => !idMap.has(id))));
  const mapped = (id: string) => idMap.get(id)!;
  if (ithReferencedIds(ith).every((id) => mapped(id) === id)) return ith;
  return {
    ...ith,
    steps: steps(ith).map((s) => (s.objectIds ? { ...s, objectIds: s.objectIds.map(mapped) } : s)),
    preparedPartIds: ith.preparedPartIds.map(mapped),
    ...(ith.attachments && { attachments: attachments(ith).map((a) => ({ ...a, partId: mapped(a.partId) })) }),
  };
}

function expandedMotifs(params: IthParams, replacements: ReadonlyMap<string, readonly string[]>): IthParams {
  let changed = false;
  const next = steps(params).map((s) => {
    if (s.kind !== 'motif' || !s.objectIds?.some((id) => replacements.has(id))) return s;
    changed = true;
    return { ...s, objectIds: [...new Set(s.objectIds.flatMap((id) => replacements.get(id) ?? [id]))] };
  });
  return changed ? { ...params, steps: next } : params;
}

/**
 * Motif steps that list an object which was split name its replacements
 * instead, in order and without repeats, in every ITH record of the project.
 * The same project when no step lists a replaced object.
 */
export function expandIthReferences(project: Project, replacements: ReadonlyMap<string, readonly string[]>): Project {
  if (replacements.size === 0) return project;
  return mapIthRecords(project, (params) => expandedMotifs(params, replacements));
}

type IthEdit = (params: IthParams) => IthParams;

function edited<P extends StitchParams>(params: P, edit: IthEdit): P {
  return params.mode === 'ith' ? (edit(params) as P) : params;
}

function editedObject(object: DesignObject, edit: IthEdit): DesignObject {
  const params = edited(object.params, edit);
  let byMode = object.paramsByMode;
  const ith = byMode?.ith;
  if (ith) {
    const next = edited(ith, edit);
    if (next !== ith) byMode = { ...byMode, ith: next };
  }
  return params === object.params && byMode === object.paramsByMode ? object : { ...object, params, ...(byMode && { paramsByMode: byMode }) };
}

function editedPattern(generator: PatternGenerator, edit: IthEdit): PatternGenerator {
  const params = edited(generator.params, edit);
  const parts = generator.parts?.map((part) => {
    const p = edited(part.params, edit);
    return p === part.params ? part : { ...part, params: p };
  });
  const partsChanged = parts !== undefined && parts.some((p, i) => p !== generator.parts![i]);
  if (params === generator.params && !partsChanged) return generator;
  return { ...generator, params, ...(partsChanged && { parts }) };
}

/** Every ITH record of the project (objects' params and remembered ITH params, pattern generators and their parts) passed through `edit`; the same project when nothing changed. */
function mapIthRecords(project: Project, edit: IthEdit): Project {
  const objects = project.objects.map((o) => editedObject(o, edit));
  const objectsChanged = objects.some((o, i) => o !== project.objects[i]);
  let generators = project.generators;
  if (generators) {
    const entries = Object.entries(generators).map(([id, g]) => [id, g.kind === 'pattern' ? editedPattern(g as PatternGenerator, edit) : g] as const);
    if (entries.some(([id, g]) => g !== generators![id])) generators = Object.fromEntries(entries);
  }
  if (!objectsChanged && generators === project.generators) return project;
  return { ...project, objects: objectsChanged ? objects : project.objects, ...(generators && { generators }) };
}

/** The project without references to `ids` in any ITH record; the same project when nothing changed. */
export function pruneIthReferences(project: Project, ids: ReadonlySet<string>): Project {
  if (ids.size === 0) return project;
  return mapIthRecords(project, (params) => removeIthReferences(params, ids));
}

function ithRecords(project: Project): IthParams[] {
  const out: IthParams[] = [];
  const add = (p: StitchParams | undefined) => p?.mode === 'ith' && out.push(p);
  for (const o of project.objects) {
    add(o.params);
    add(o.paramsByMode?.ith);
  }
  for (const g of Object.values(project.generators ?? {})) {
    if (g.kind !== 'pattern') continue;
    const pattern = g as PatternGenerator;
    add(pattern.params);
    for (const part of pattern.parts ?? []) add(part.params);
  }
  return out;
}

/** The project without ITH references to objects it does not hold. */
export function pruneMissingIthReferences(project: Project): Project {
  const existing = new Set(project.objects.map((o) => o.id));
  const missing = new Set(
    ithRecords(project)
      .flatMap(ithReferencedIds)
      .filter((id) => !existing.has(id)),
  );
  return pruneIthReferences(project, missing);
}

/** The objects after an edit without ITH references to objects the edit deleted. */
export function pruneDeletedIthReferences(before: Project, after: Project): Project {
  if (before.objects === after.objects || ithRecords(after).length === 0) return after;
  const kept = new Set(after.objects.map((o) => o.id));
  return pruneIthReferences(after, new Set(before.objects.map((o) => o.id).filter((id) => !kept.has(id))));
}
