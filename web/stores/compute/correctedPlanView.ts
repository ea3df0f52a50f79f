// The plan of the active tab's design with position compensation, as a
// store for components, and the switch that shows the design with and
// without compensation side by side.
//
//   const view = createCorrectedPlanView(planProvider(), inputs);
//   const plan = view(true);        // Readable<StitchPlan | null>
//
// The plan comes from the cache, else from the stitch worker; a result is
// stored and shown only while the tab still holds the project it was asked
// for and the settings are unchanged. Each change of an input, and the view
// going away, releases the outstanding job.
import { derived, get, writable, type Readable } from 'svelte/store';
import type { Project } from '../../document/model';
import { isJobCancelled, type JobHandle } from './jobQueue';
import type { PlanProvider } from './planProvider';
import type { StitchPlan } from '../../engine/plan';

/** What the view follows: the editor's stores and its problem list. */
export interface CorrectedPlanInputs {
  /** The active tab and its project ("" while none). */
  readonly active: Readable<{ readonly tabId: string; readonly project: Project }>;
  /** The view state's live-calculation switch. */
  readonly liveCalculation: Readable<boolean>;
  /** The plan settings key of the current settings. */
  readonly settingsKey: Readable<string>;
  /** Rises when the user asks the problem list to try again. */
  readonly retry: Readable<number>;
  reportProblem(tabId: string, area: 'canvas', error: unknown): void;
  clearProblem(tabId: string, area: 'canvas'): void;
}

export function createCorrectedPlanView(plans: PlanProvider, inputs: CorrectedPlanInputs) {
  return (active = true, force = false): Readable<StitchPlan | null> => {
    let last: { project: Project; key: string; plan: StitchPlan } | null = null;
    const watched: [Readable<{ tabId: string; project: Project }>, Readable<boolean>, Readable<string>, Readable<number>] = [
      inputs.active,
      inputs.liveCalculation,
      inputs.settingsKey,
      inputs.retry,
    ];
    return derived(
      watched,
      ([{ tabId, project }, live, key], set: (plan: StitchPlan | null) => void) => {
        if (!active || project.positionCompensation?.enabled !== true || !(live || force)) {
          set(null);
          return;
        }
        const cached = plans.cachedPlan(tabId, project);
        if (cached) {
          set(cached);
          return;
        }
        set(last && last.project === project && last.key === key ? last.plan : null);
        let wanted = true;
        let handle: JobHandle<StitchPlan>;
        try {
          handle = plans.planForTab(project, tabId);
        } catch (e) {
          inputs.reportProblem(tabId, 'canvas', e);
          return;
        }
        handle.promise.then(
          (plan) => {
            if (!wanted) return;
            const now = get(inputs.active);
            if (now.tabId !== tabId || now.project !== project || plans.planSettingsKey() !== key) return;
            plans.storePlan(tabId, project, plan);
            inputs.clearProblem(tabId, 'canvas');
            last = { project, key, plan };
            set(plan);
          },
          (e: unknown) => {
            if (!wanted || isJobCancelled(e)) return;
            inputs.reportProblem(tabId, 'canvas', e);
            set(null);
          },
        );
        return () => {
          wanted = false;
          handle.release();
        };
      },
      null as StitchPlan | null,
    );
  };
}

/** The comparison switch: the canvas shows the design with and without position compensation while it is on. */
function createCompensationCompare() {
  const store = writable(false);
  return {
    subscribe: store.subscribe,
    get enabled() {
      return get(store);
    },
    set: (enabled: boolean) => store.set(enabled),
  };
}

export const compensationCompare = createCompensationCompare();
