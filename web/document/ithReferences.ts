// The object ids an in-the-hoop record refers to (motif steps, prepared
// parts, attachments) and their upkeep when objects go away: deleted or
// missing objects are removed from every ITH record of a project.
//
//   const cleaned = pruneMissingIthReferences(project);   // after reading a file
import type { DesignObject, PatternGenerator, Project } from './model';
import type { IthParams, StitchParams } from './params';

interface IthStepRecord {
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

const isDefaultAttachStep = (s: IthStepRecord) =>
  s.action === 'attach-parts' && s.messageKey === 'ith.action.attachParts' && (s.note ?? '').trim() === '';

/**
 * The record without references to `ids`: gone from motif steps, prepared
 * parts and attachments; when the last prepared part went, the default
 * attach-parts step (no note) goes too. The same record when nothing changed.
 */
export function removeIthReferences(params: IthParams, ids: ReadonlySet<string>): IthParams {
  if (!ithReferencedIds(params).some((id) => ids.has(id))) return params;
  let nextSteps = steps(params).map((s) =>
    s.objectIds?.some((id) => ids.has(id)) ? { ...s, objectIds: s.objectIds.filter((id) => !ids.has(id)) } : s,
  );
  const parts = params.preparedPartIds.filter((id) => !ids.has(id));
  if (parts.length < params.preparedPartIds.length && parts.length === 0) nextSteps = nextSteps.filter((s) => !isDefaultAttachStep(s));
  return {
    ...params,
    steps: nextSteps,
    preparedPartIds: parts,
    ...(params.attachments && { attachments: attachments(params).filter((a) => !ids.has(a.partId)) }),
  };
}

function pruned<P extends StitchParams>(params: P, ids: ReadonlySet<string>): P {
  return params.mode === 'ith' ? (removeIthReferences(params, ids) as P) : params;
}

function prunedObject(object: DesignObject, ids: ReadonlySet<string>): DesignObject {
  const params = pruned(object.params, ids);
  let byMode = object.paramsByMode;
  const ith = byMode?.ith;
  if (ith) {
    const next = pruned(ith, ids);
    if (next !== ith) byMode = { ...byMode, ith: next };
  }
  return params === object.params && byMode === object.paramsByMode ? object : { ...object, params, ...(byMode && { paramsByMode: byMode }) };
}

function prunedPattern(generator: PatternGenerator, ids: ReadonlySet<string>): PatternGenerator {
  const params = pruned(generator.params, ids);
  const parts = generator.parts?.map((part) => {
    const p = pruned(part.params, ids);
    return p === part.params ? part : { ...part, params: p };
  });
  const partsChanged = parts !== undefined && parts.some((p, i) => p !== generator.parts![i]);
  if (params === generator.params && !partsChanged) return generator;
  return { ...generator, params, ...(partsChanged && { parts }) };
}

/** The project without references to `ids` in any ITH record; the same project when nothing changed. */
export function pruneIthReferences(project: Project, ids: ReadonlySet<string>): Project {
  if (ids.size === 0) return project;
  const objects = project.objects.map((o) => prunedObject(o, ids));
  const objectsChanged = objects.some((o, i) => o !== project.objects[i]);
  let generators = project.generators;
  if (generators) {
    const entries = Object.entries(generators).map(([id, g]) => [id, g.kind === 'pattern' ? prunedPattern(g as PatternGenerator, ids) : g] as const);
    if (entries.some(([id, g]) => g !== generators![id])) generators = Object.fromEntries(entries);
  }
  if (!objectsChanged && generators === project.generators) return project;
  return { ...project, objects: objectsChanged ? objects : project.objects, ...(generators && { generators }) };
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
  const missing = new Set(ithRecords(project).flatMap(ithReferencedIds).filter((id) => !existing.has(id)));
  return pruneIthReferences(project, missing);
}

/** The objects after an edit without ITH references to objects the edit deleted. */
export function pruneDeletedIthReferences(before: Project, after: Project): Project {
  if (before.objects === after.objects || ithRecords(after).length === 0) return after;
  const kept = new Set(after.objects.map((o) => o.id));
  return pruneIthReferences(after, new Set(before.objects.map((o) => o.id).filter((id) => !kept.has(id))));
}
