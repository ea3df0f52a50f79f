// In-the-hoop consistency: which motifs each ITH object owns, decided by the
// geometry (a motif group fully inside exactly one ITH outline belongs to
// it), and the issues the editor shows and the stitch computation refuses to
// run against. The engine's motif assignment decides both, the same one the
// compile, the package and the worksheet refuse a design by; this module
// writes its answer into the project and caches it.
//
// Every result is cached per record identity (object lists, projects), so
// checking an unchanged project again costs nothing.
//
//   const { project: normalised, owners, issues } = checkIth(project);
import type { DerivedRules } from '../derivedRules';
import type { Diagnostic } from '../../engine/diagnostics';
import { assignIthMotifs, type IthAssignment } from '../../engine/ith';
import { EngineError } from '../../engine/reply';
import { expandIthReferences, pruneDeletedIthReferences, remapIthReferences } from './ithReferences';
import type { DesignObject, Project } from '../model';
import type { IthParams } from '../model/params';

export type IthIssueKey = 'ith.error.closed' | 'ith.error.overlap' | 'ith.error.motifOutside' | 'ith.error.motifGeometry' | 'ith.error.workflow';

export interface IthIssue extends Diagnostic {
  readonly objectId: string;
  readonly objectName: string;
  readonly stage: 'ith-validation';
  readonly messageKey: IthIssueKey;
}

export interface IthCheck {
  /** The project with its motif steps normalised. */
  readonly project: Project;
  /** Motif object id → the ITH object that owns it. */
  readonly owners: ReadonlyMap<string, string>;
  readonly issues: readonly IthIssue[];
}

interface Step {
  readonly kind: string;
  readonly objectIds?: readonly string[];
}

const stepsOf = (params: IthParams) => params.steps as readonly Step[];
const motifSteps = (params: IthParams) => stepsOf(params).filter((s) => s.kind === 'motif');

/** The ids in motif steps that name no existing object, each once. */
export function missingMotifIds(params: IthParams, existing: ReadonlySet<string>): string[] {
  return [...new Set(motifSteps(params).flatMap((s) => s.objectIds ?? []))].filter((id) => !existing.has(id));
}

const checks = new WeakMap<readonly DesignObject[], { generators: Project['generators']; result: IthCheck }>();
const checksByProject = new WeakMap<Project, IthCheck>();

/** The motif assignment and the issues of a project's ITH objects; cached per object list while the generators stay the same record. */
export function checkIth(project: Project): IthCheck {
  let result = checksByProject.get(project);
  if (result) return result;
  const cached = checks.get(project.objects);
  if (cached && cached.generators === project.generators) {
    const objects = cached.result.project.objects;
    result = { ...cached.result, project: objects === project.objects ? project : { ...project, objects } };
  } else {
    result = computeCheck(project);
    checks.set(project.objects, { generators: project.generators, result });
  }
  // Checking the normalised project again gives the same owners and issues and changes nothing.
  checksByProject.set(project, result);
  checksByProject.set(result.project, result);
  return result;
}

function computeCheck(project: Project): IthCheck {
  if (!project.objects.some((o) => o.params.mode === 'ith')) return { project, owners: new Map(), issues: [] };
  let answer: IthAssignment;
  try {
    answer = assignIthMotifs({ ...project, image: null });
  } catch (error) {
    // A design the engine cannot read has nothing to assign; its compile refuses it with the reason.
    if (error instanceof EngineError && error.code === 'model.invalid') return { project, owners: new Map(), issues: [] };
    throw error;
  }
  const issues = answer.issues.map((i) => ({ ...i, stage: 'ith-validation', messageKey: i.messageKey as IthIssueKey }) satisfies IthIssue);
  const objects = project.objects.map((o) => (o.params.mode === 'ith' ? withAssignedSteps(o, answer.steps[o.id]) : o));
  const changed = objects.some((o, i) => o !== project.objects[i]);
  return { project: changed ? { ...project, objects } : project, owners: new Map(Object.entries(answer.owners)), issues };
}

/** The ITH object with each motif step listing the objects the engine assigned to it; unchanged steps keep their records. */
function withAssignedSteps(object: DesignObject, assigned: readonly (readonly string[] | null)[] | undefined): DesignObject {
  const params = object.params as IthParams;
  const steps = stepsOf(params);
  const next = steps.map((s, i) => {
    if (s.kind !== 'motif') return s;
    const ids = assigned?.[i] ?? [];
    const old = s.objectIds ?? [];
    return ids.length === old.length && ids.every((id, k) => id === old[k]) ? s : { ...s, objectIds: [...ids] };
  });
  return next.every((s, i) => s === steps[i]) ? object : { ...object, params: { ...params, steps: next } };
}

/** The in-the-hoop rules the commit step and the document operations call. */
export const ithRules: Partial<DerivedRules> = {
  normalizeIth: (project) => checkIth(project).project,
  ithMotifOwners: (project) => checkIth(project).owners,
  pruneDeletedIthReferences,
  remapIthReferences,
  expandIthReferences,
};
