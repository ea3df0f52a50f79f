// The plan a player shows, requested for the active tab by whichever panel
// plays it (the preview, the stitch-out film): cached at once, else computed
// 300 ms after the last change; the previous plan of the same tab stays
// while a new one is computed. A multi-hoop design is played one hoop frame
// at a time, each frame's plan as the export sews it. Call it while a
// component starts: its effects end with the component.
//
//   const shown = previewPlan();
//   $effect(() => shown.plan && player.setPlan(shown.plan, true));
import { fromStore, get } from 'svelte/store';
import { diagnosticFromError } from '../../engine/diagnostics';
import { errorMessage } from '../../engine/calculationText';
import type { StitchPlan } from '../../engine/plan';
import { isJobCancelled, type JobHandle } from '../../stores/compute/jobQueue';
import { planProvider } from '../../stores/compute/planProvider';
import { projectStore } from '../../stores/project/projectStore';
import { reportFailure } from '../computeFailures';
import { viewState } from '../view/viewState';
import { frameKey, NO_FRAMES, previewFrames } from './previewFrames';
import { previewState } from './previewState';

const PLAN_DELAY_MS = 300;
const COMPILING_NOTICE_MS = 500;

export function previewPlan() {
  const store = projectStore();
  const project$ = fromStore(store);
  const view$ = fromStore(viewState);
  const preview$ = fromStore(previewState);
  let compilingShown = $state(false);

  const project = $derived(project$.current.project);
  const tabId = $derived(project$.current.activeTabId);
  const live = $derived(view$.current.liveCalc);
  const armed = $derived(preview$.current.armed);
  const multiHoop = $derived(view$.current.multiHoop);
  const split = $derived(live && armed ? previewFrames(project, multiHoop) : NO_FRAMES);
  const frames = $derived(split.frames);
  const frameIdx = $derived(Math.min(preview$.current.frameIdxByTab[tabId] ?? 0, Math.max(0, frames.length - 1)));
  const frame = $derived(frames[frameIdx] ?? null);
  const plan = $derived(preview$.current.planTabId === tabId ? preview$.current.plan : null);

  previewState.arm();

  $effect(() => previewState.setFrames(get(store).activeTabId, split.frames));
  $effect(() => {
    if (!split.error) return;
    previewState.setPlan(null, null);
    previewState.setError(errorMessage(split.error), diagnosticFromError(split.error) ?? null);
    reportFailure(get(store).activeTabId, 'preview', split.error);
  });

  // The tab's plan, or its frame's: cached at once, else computed after a pause in the changes.
  $effect(() => {
    const [p, id, mh, k, f] = [project, tabId, multiHoop, frameIdx, frame];
    if (!live || !armed || split.error) return;
    const key = f ? frameKey(p, mh, k) : '';
    const cached = planProvider().cachedPlan(id, p, key);
    if (cached) return void previewState.setPlan(cached, id);
    // A result for a changed design, tab, frame or multi-hoop setting, or one that arrives while paused, is dropped.
    const current = () => {
      const v = get(viewState);
      return v.liveCalc && v.multiHoop === mh && store.get().project === p && store.get().activeTabId === id && previewState.frameIdxOf(id) === k;
    };
    let job: JobHandle<StitchPlan> | null = null;
    const notice = setTimeout(() => (compilingShown = true), PLAN_DELAY_MS + COMPILING_NOTICE_MS);
    const failed = (error: unknown) => {
      if (store.get().project !== p || isJobCancelled(error)) return;
      previewState.setError(errorMessage(error), diagnosticFromError(error) ?? null);
      reportFailure(id, 'preview', error);
    };
    const timer = setTimeout(() => {
      previewState.setCompiling(true);
      try {
        // Small designs compile here at once and raise their failures from the call.
        job = f ? planProvider().framePlanForTab(f.project, k, id) : planProvider().planForTab(p, id);
      } catch (error) {
        return failed(error);
      }
      job.promise.then((result) => current() && previewState.setPlan(planProvider().storePlan(id, p, result, key), id), failed);
    }, PLAN_DELAY_MS);
    return () => {
      clearTimeout(timer);
      clearTimeout(notice);
      compilingShown = false;
      job?.release();
    };
  });

  return {
    get plan() {
      return plan;
    },
    get frames() {
      return frames;
    },
    get frameIdx() {
      return frameIdx;
    },
    get frame() {
      return frame;
    },
    get compilingShown() {
      return compilingShown;
    },
  };
}
