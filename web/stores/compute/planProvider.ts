// The plan provider: the stitch plan of a tab's design, answered once per
// tab and design state. It looks in a cache of plans kept per tab, compiles
// small designs at once on the main thread and sends larger or special ones
// to the stitch worker through the compute client. The same module keeps the
// tab-scoped cache slots the canvas uses for its pictures and instance
// buffers, the last preview plan and the object list's stitch counts, and it
// frees the caches of closed tabs.
//
//   const job = plans.planForTab(project, tabId);
//   job.promise.then((plan) => {
//     if (stillShowing(tabId, project) && plans.planSettingsKey() === key) plans.storePlan(tabId, project, plan);
//   });
//   job.release();
//
// Every cached entry is registered with the memory budget, which drops the
// least recently used entries past its limit and keeps the active tab's.
// Cache validity is decided by identity and one short settings key.
import { checkIth } from '../../document/ith/ithCheck';
import type { PositionCompensation, Project } from '../../document/model';
import { DEFAULT_COMPENSATION } from '../project/projectStore';
import { settingsSnapshot, snapshotKey, type SettingsSnapshot } from '../settings/settingsStore';
import { computeClient, withoutImage, type ComputeClient } from './computeClient';
import { createCountCache, type CountCache } from './countCache';
import { loadedEngine } from '../../engine/engine';
import { unavailableIthObject } from '../../engine/ith';
import type { JobHandle } from './jobQueue';
import { estimateSize, MemoryBudget, budgetLimit, attachEngineCaches } from '../../engine/memoryBudget';
import { isHeavyDesign, needsWorker } from '../../engine/planThresholds';
import type { StitchPlan } from '../../engine/plan';
import { compileProject, type CompileOptions, type JobEngine } from '../../engine/stitchJobs';

export type SlotName = 'plan' | 'corrected-plan' | 'frame-plan' | 'last-preview' | 'gl-inst' | 'gl-picture' | 'position-instances' | 'film-inst';

interface SlotEntry {
  readonly a: unknown;
  readonly b: unknown;
  readonly key: string;
  readonly value: unknown;
}

export interface PlanProviderOptions {
  /** The main thread's engine, for the compiles of small designs. */
  engine?: () => JobEngine;
  compute?: ComputeClient;
  budget?: MemoryBudget;
  /** The current values of the five settings. */
  snapshot?: () => SettingsSnapshot;
  /** Whether the project's in-the-hoop resolution reports issues; such projects are always recomputed. */
  ithIssues?: (project: Project) => boolean;
}

export interface PlanProvider extends CountCache {
  planSettingsKey(): string;
  planForTab(project: Project, tabId: string | undefined, snap?: SettingsSnapshot): JobHandle<StitchPlan>;
  /**
   * The plan of one multi-hoop frame's design (in hoop coordinates): tie
   * stitches, multi-hoop on, and for every frame after the first a stop
   * after its registration marks.
   */
  framePlanForTab(frame: Project, index: number, tabId: string | undefined, snap?: SettingsSnapshot): JobHandle<StitchPlan>;
  cachedPlan(tabId: string | undefined, project: Project, frameKey?: string): StitchPlan | undefined;
  storePlan(tabId: string | undefined, project: Project, plan: StitchPlan, frameKey?: string): StitchPlan;
  compileCached(tabId: string | undefined, project: Project, options: CompileOptions): StitchPlan;
  lastPreview(tabId: string | undefined, project: Project, key: string): StitchPlan | undefined;
  storeLastPreview(tabId: string | undefined, project: Project, key: string, plan: StitchPlan): void;
  slotGet<T>(slot: SlotName, tabId: string | undefined, a: unknown, b: unknown, key: string): T | undefined;
  slotPut<T>(slot: SlotName, tabId: string | undefined, a: unknown, b: unknown, key: string, value: T): T;
  slotGetOrCompute<T>(slot: SlotName, tabId: string | undefined, a: unknown, b: unknown, key: string, compute: () => T): T;
  /** Removes every entry of the tabs not listed; answers the tab ids whose entries were removed. */
  dropClosedTabs(openTabIds: readonly string[]): string[];
  tabSwitchNeedsWait(tabId: string, project: Project, stitchViewActive: boolean): boolean;
  readonly budget: MemoryBudget;
}

const compensation = (p: Project): PositionCompensation => p.positionCompensation ?? DEFAULT_COMPENSATION;
const compensationOn = (p: Project) => p.positionCompensation?.enabled === true;

/**
 * The same project, or one whose top-level fields are the same records
 * except for an equal position-compensation setting: a plan survives an edit
 * that only rebuilt that setting.
 */
function sameProject(a: unknown, b: Project): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || a === null) return false;
  const x = a as Project;
  const keys = new Set([...Object.keys(x), ...Object.keys(b)]);
  for (const k of keys) {
    if (!(k in x) || !(k in b)) return false;
    if (k !== 'positionCompensation' && x[k as keyof Project] !== b[k as keyof Project]) return false;
  }
  const [p, q] = [compensation(x), compensation(b)];
  return p.modelVersion === q.modelVersion && p.strengthPct === q.strengthPct && p.rangeMm === q.rangeMm && p.maxShiftMm === q.maxShiftMm;
}

const resolved = <T>(value: T): JobHandle<T> => ({ promise: Promise.resolve(value), release: () => undefined });

function mainThreadEngine(): JobEngine {
  const engine = loadedEngine();
  if (!engine) throw new Error('plan provider: the engine has not loaded');
  return engine;
}

export function createPlanProvider(options: PlanProviderOptions = {}): PlanProvider {
  const engine = options.engine ?? mainThreadEngine;
  const compute = options.compute ?? computeClient();
  const budget = options.budget ?? new MemoryBudget(budgetLimit(globalThis.navigator ?? { userAgent: '' }));
  const snapshot = options.snapshot ?? (() => settingsSnapshot());
  const ithIssues = options.ithIssues ?? ((project: Project) => checkIth(project).issues.length > 0);
  const counts = createCountCache();
  const slots = new Map<SlotName, Map<string, SlotEntry>>();

  const planSettingsKey = () => snapshotKey(snapshot());
  const registration = (slot: SlotName, tabId: string) => `slot:${slot}:${tabId}`;
  const tableOf = (slot: SlotName) => {
    let t = slots.get(slot);
    if (!t) slots.set(slot, (t = new Map()));
    return t;
  };
  const alwaysRecomputed = (project: Project) => unavailableIthObject(project.objects) !== undefined || ithIssues(project);

  const slotPut = <T>(slot: SlotName, tabId: string | undefined, a: unknown, b: unknown, key: string, value: T): T => {
    if (!tabId) return value;
    const table = tableOf(slot);
    const entry: SlotEntry = { a, b, key, value };
    table.set(tabId, entry);
    budget.remember(registration(slot, tabId), tabId, estimateSize(value), () => {
      if (table.get(tabId)?.value !== value) return;
      table.delete(tabId);
      if (slot === 'gl-picture') Object.assign(value as object, { width: 0, height: 0 }); // frees the surface's pixels
    });
    return value;
  };
  /** The tab's entry of the slot when the test accepts it; a hit becomes the most recently used. */
  const lookup = (slot: SlotName, tabId: string | undefined, accepts: (e: SlotEntry) => boolean): unknown => {
    if (!tabId) return undefined;
    const e = slots.get(slot)?.get(tabId);
    if (!e || !accepts(e)) return undefined;
    budget.touch(registration(slot, tabId));
    return e.value;
  };
  const slotGet = <T>(slot: SlotName, tabId: string | undefined, a: unknown, b: unknown, key: string) =>
    lookup(slot, tabId, (e) => e.a === a && e.b === b && e.key === key) as T | undefined;

  const planSlot = (project: Project): SlotName => (compensationOn(project) ? 'corrected-plan' : 'plan');
  const frameKeyOf = (frameKey: string) => `${planSettingsKey()}|${frameKey}`;

  const cachedPlan = (tabId: string | undefined, project: Project, frameKey = ''): StitchPlan | undefined => {
    if (alwaysRecomputed(project)) return undefined;
    if (frameKey) return slotGet<StitchPlan>('frame-plan', tabId, project, undefined, frameKeyOf(frameKey));
    const key = planSettingsKey();
    return lookup(planSlot(project), tabId, (e) => e.key === key && sameProject(e.a, project)) as StitchPlan | undefined;
  };
  const storePlan = (tabId: string | undefined, project: Project, plan: StitchPlan, frameKey = '') =>
    frameKey
      ? slotPut('frame-plan', tabId, project, undefined, frameKeyOf(frameKey), plan)
      : slotPut(planSlot(project), tabId, project, undefined, planSettingsKey(), plan);

  const compileHere = (project: Project, compileOptions: CompileOptions, snap = snapshot()) =>
    compileProject(engine(), withoutImage(project), compileOptions, { ...snap });

  return {
    ...counts,
    budget,
    planSettingsKey,
    cachedPlan,
    storePlan,
    planForTab(project, tabId, snap = snapshot()) {
      const cached = cachedPlan(tabId, project);
      if (cached) return resolved(cached);
      if (!compensationOn(project) && !needsWorker(project.objects)) return resolved(compileHere(project, { tieStitches: true }, snap));
      return compute.requestCompile(project, { tieStitches: true }, project, `${tabId ?? ''}||0`, snap, 'canonical-plan');
    },
    framePlanForTab(frame, index, tabId, snap = snapshot()) {
      const options = { tieStitches: true, stopAfterRegistration: index > 0, multiHoop: true };
      if (!compensationOn(frame) && !needsWorker(frame.objects)) return resolved(compileHere(frame, options, snap));
      return compute.requestCompile(frame, options, frame, `${tabId ?? ''}:preview-frame`, snap, 'compile');
    },
    compileCached(tabId, project, compileOptions) {
      // Only the plain compile (tie stitches and nothing else) is the cached plan.
      const plain = Object.entries(compileOptions).every(([k, v]) => (k === 'tieStitches' ? v === true : !v)) && compileOptions.tieStitches === true;
      if (!tabId || !plain) return compileHere(project, compileOptions);
      return cachedPlan(tabId, project) ?? storePlan(tabId, project, compileHere(project, compileOptions));
    },
    lastPreview(tabId, project, key) {
      if (alwaysRecomputed(project)) return undefined;
      return slotGet<StitchPlan>('last-preview', tabId, project, undefined, frameKeyOf(key));
    },
    storeLastPreview(tabId, project, key, plan) {
      slotPut('last-preview', tabId, project, undefined, frameKeyOf(key), plan);
    },
    slotGet,
    slotPut,
    slotGetOrCompute(slot, tabId, a, b, key, computeValue) {
      const hit = slotGet<ReturnType<typeof computeValue>>(slot, tabId, a, b, key);
      return hit !== undefined ? hit : slotPut(slot, tabId, a, b, key, computeValue());
    },
    dropClosedTabs(openTabIds) {
      counts.pruneCounts(openTabIds);
      const closed = new Set<string>();
      for (const [slot, table] of slots) {
        for (const tabId of [...table.keys()]) {
          if (openTabIds.includes(tabId)) continue;
          closed.add(tabId);
          table.delete(tabId);
          budget.forget(registration(slot, tabId));
        }
      }
      budget.retain(openTabIds);
      return [...closed];
    },
    tabSwitchNeedsWait(tabId, project, stitchViewActive) {
      if (!isHeavyDesign(project.objects)) return false;
      if (!stitchViewActive) return true;
      const s = snapshot();
      return slotGet('gl-inst', tabId, project.objects, project.palette, `${s.maxSatinStitchMm}|${s.runningDynamicStrength}`) === undefined;
    },
  };
}

let instance: PlanProvider | null = null;

/**
 * The page's plan provider, created on first use over the main thread's
 * engine (loaded by then), whose run caches join the provider's budget.
 */
export function planProvider(): PlanProvider {
  if (!instance) {
    instance = createPlanProvider();
    const engine = loadedEngine();
    if (engine) attachEngineCaches(engine, instance.budget);
  }
  return instance;
}
