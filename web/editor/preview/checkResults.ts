// The design checks as the checks panel runs and keeps them: one list of
// problems per project value and bad-angle setting, so returning to a
// setting (or an undone edit) shows its result at once; small designs are
// analysed on the page thread, others in the stitch worker. The panel's
// heat switch lives here too: the canvas shows the density heat while the
// panel is open and the switch is on.
//
//   const cache = createCheckCache();
//   cache.get(project, badAngle) ?? cache.put(project, badAngle, await analysis(project, badAngle, tabId, plan).promise);
import { derived, writable } from 'svelte/store';
import type { Project } from '../../document/model';
import { computeClient, plainPlan, withoutImage } from '../../stores/compute/computeClient';
import { loadedEngine } from '../../engine/engine';
import type { JobHandle } from '../../stores/compute/jobQueue';
import type { StitchPlan } from '../../engine/plan';
import { needsWorker } from '../../engine/planThresholds';
import { runJob, type JobEngine } from '../../engine/stitchJobs';
import { settingsSnapshot } from '../../stores/settings/settingsStore';
import type { BadAngleCheck } from '../../stores/settings/defaults';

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

/** Whether the design is checked on the page thread: small designs without position compensation. */
export const analysedHere = (project: Project): boolean => !needsWorker(project.objects) && !project.positionCompensation?.enabled;

/** The engine's "analyze" job on this thread. */
export function analyseHere(engine: JobEngine, project: Project, badAngle: BadAngleCheck, plan: StitchPlan | null): Problem[] {
  const payload = { kind: 'analyze', snap: settingsSnapshot(), project: withoutImage(project), badAngle, ...(plan && { plan: plainPlan(plan) }) };
  return problemsOf((runJob(engine, payload).result as { value?: unknown }).value);
}

/** The design's problems: on the page thread when the design is small and the engine is loaded, else in the worker. */
export function analysis(project: Project, badAngle: BadAngleCheck, tabId: string, plan: StitchPlan | null): JobHandle<Problem[]> {
  const engine = loadedEngine();
  if (engine && analysedHere(project)) {
    try {
      return { promise: Promise.resolve(analyseHere(engine, project, badAngle, plan)), release: () => undefined };
    } catch (e) {
      const promise = Promise.reject(e);
      promise.catch(() => undefined);
      return { promise, release: () => undefined };
    }
  }
  const job = computeClient().requestAnalysis(project, badAngle, tabId, undefined, plan);
  return { promise: job.promise.then(problemsOf), release: job.release };
}

const heat = writable({ panelOpen: false, switchOn: false });

/** The checks panel's heat switch and whether the panel is open. */
export const checksHeat = {
  subscribe: heat.subscribe,
  setPanelOpen: (panelOpen: boolean) => heat.update((h) => ({ ...h, panelOpen })),
  setSwitch: (switchOn: boolean) => heat.update((h) => ({ ...h, switchOn })),
};

/** Whether the canvas shows the density heat for the checks panel. */
export const checksHeatShown = derived(heat, (h) => h.panelOpen && h.switchOn);
