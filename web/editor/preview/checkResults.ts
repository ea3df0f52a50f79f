// The design checks' results as the checks panel keeps them: one list of
// problems per project value and bad-angle setting, so returning to a
// setting (or an undone edit) shows its result at once.
//
//   const cache = createCheckCache();
//   cache.get(project, badAngle) ?? cache.put(project, badAngle, await analyse());
import type { Project } from '../../document/model';
import type { BadAngleCheck } from '../../shell/settings/defaults';

export interface Problem {
  readonly severity: 'info' | 'warn' | 'error' | string;
  readonly messageKey: string;
  readonly messageParams?: Readonly<Record<string, unknown>>;
  readonly objectId?: string;
  readonly at?: { readonly x: number; readonly y: number };
}

export const badAngleKey = (b: BadAngleCheck) => `${b.enabled ? 1 : 0}:${b.fromDeg}:${b.toDeg}`;

/** The problems of an analysis answer; anything that is not a problem record is left out. */
export function problemsOf(answer: unknown): Problem[] {
  const list = Array.isArray(answer) ? answer : Array.isArray((answer as { problems?: unknown })?.problems) ? (answer as { problems: unknown[] }).problems : [];
  return list.filter((p): p is Problem => typeof p === 'object' && p !== null && typeof (p as Problem).messageKey === 'string');
}

export function createCheckCache() {
  const byProject = new WeakMap<Project, Map<string, readonly Problem[]>>();
  return {
    get: (project: Project, badAngle: BadAngleCheck) => byProject.get(project)?.get(badAngleKey(badAngle)),
    put(project: Project, badAngle: BadAngleCheck, problems: readonly Problem[]) {
      const entry = byProject.get(project) ?? new Map<string, readonly Problem[]>();
      entry.set(badAngleKey(badAngle), problems);
      byProject.set(project, entry);
      return problems;
    },
  };
}
