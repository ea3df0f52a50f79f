// The live canvas's instance sets: per tab and design state one set, built
// from per-object runs so that an edit of one object recomputes that object
// only. Small work runs on the page thread (at once, or in an idle callback
// when the design is heavy but only a few light objects miss); the rest goes
// to the stitch worker as "instance-misses". A result computed for another
// tab, object list or settings key, or while live calculation was switched
// off, is dropped.
//
//   const live = createLiveInstances(deps);
//   live.update({ tabId, objects, palette, settingsKey, liveCalc });   // on every change
//   live.dispose();
import type { DesignObject, PaletteEntry } from '../../document/model';
import type { ComputeClient } from '../../stores/compute/computeClient';
import { isJobCancelled, type JobHandle } from '../../stores/compute/jobQueue';
import type { PlanProvider } from '../../stores/compute/planProvider';
import { needsWorker } from '../../engine/planThresholds';
import type { EngineSettings, JobEngine } from '../../engine/stitchJobs';
import { cancelIdle, whenIdle } from '../idle';
import { buildRunInstances, computeObjectRuns, drawableObjects, missRuns, type ObjectRuns } from '../render/instanceBuilders';
import type { InstanceSet } from '../render/instanceSet';

export interface LiveInputs {
  readonly tabId: string;
  readonly objects: readonly DesignObject[];
  readonly palette: readonly PaletteEntry[];
  /** `instanceSettingsKey` of the settings the stitches are computed with: a new key recomputes every object. */
  readonly settingsKey: string;
  readonly liveCalc: boolean;
}

export interface LiveDeps {
  readonly plans: Pick<PlanProvider, 'slotGet' | 'slotPut'>;
  readonly compute: Pick<ComputeClient, 'requestInstanceMisses'>;
  readonly engine: () => JobEngine;
  readonly snapshot: () => EngineSettings;
  /** A set for the tab is ready (from the cache or newly built). */
  readonly onSet: (set: InstanceSet, tabId: string) => void;
  readonly onBusy: (busy: boolean) => void;
  readonly onError: (error: unknown, tabId: string) => void;
  readonly idle?: (work: () => void) => number;
  readonly cancelIdle?: (handle: number) => void;
}

/** At most this many missing objects are computed on the page thread in a heavy design. */
export const PAGE_THREAD_MISSES = 4;

export type MissPlan = 'now' | 'idle' | 'worker';

/** Where the missing objects are computed. */
export function missPlan(drawable: readonly DesignObject[], missing: readonly DesignObject[]): MissPlan {
  if (!needsWorker(drawable)) return 'now';
  if (missing.length <= PAGE_THREAD_MISSES && !needsWorker(missing)) return 'idle';
  return 'worker';
}

/** The settings key of instance sets: "<maxSatinStitchMm>|<runningDynamicStrength>". */
export const instanceSettingsKey = (s: EngineSettings): string => `${s.maxSatinStitchMm}|${s.runningDynamicStrength}`;

interface CachedRuns {
  readonly key: string;
  readonly palette: readonly PaletteEntry[];
  readonly runs: ObjectRuns;
}

export function createLiveInstances(deps: LiveDeps) {
  const idle = deps.idle ?? whenIdle;
  const stopIdle = deps.cancelIdle ?? cancelIdle;
  const runCache = new WeakMap<DesignObject, CachedRuns>();
  let current: LiveInputs | null = null;
  let pendingIdle: number | undefined;
  let job: JobHandle<unknown> | undefined;
  let shownTab: string | null = null;
  let shownFor: LiveInputs | null = null;

  const cachedRuns = (o: DesignObject, key: string, palette: readonly PaletteEntry[]) => {
    const hit = runCache.get(o);
    return hit && hit.key === key && hit.palette === palette ? hit.runs : undefined;
  };
  const stillCurrent = (inputs: LiveInputs) =>
    current !== null &&
    current.tabId === inputs.tabId &&
    current.objects === inputs.objects &&
    current.settingsKey === inputs.settingsKey &&
    current.liveCalc &&
    inputs.liveCalc;
  const cancelPending = () => {
    if (pendingIdle !== undefined) stopIdle(pendingIdle);
    pendingIdle = undefined;
    job?.release();
    job = undefined;
  };

  const finish = (inputs: LiveInputs, key: string, drawable: readonly DesignObject[]) => {
    const runs = drawable.map((o) => cachedRuns(o, key, inputs.palette)!);
    const set = buildRunInstances(drawable, runs);
    deps.plans.slotPut('gl-inst', inputs.tabId, inputs.objects, inputs.palette, key, set);
    shownTab = inputs.tabId;
    shownFor = inputs;
    deps.onBusy(false);
    deps.onSet(set, inputs.tabId);
  };
  const store = (inputs: LiveInputs, key: string, objects: readonly DesignObject[], runs: readonly ObjectRuns[]) =>
    objects.forEach((o, k) => runCache.set(o, { key, palette: inputs.palette, runs: runs[k] ?? [] }));

  const computeHere = (inputs: LiveInputs, key: string, drawable: readonly DesignObject[], missIdx: number[]) => {
    try {
      if (missIdx.length > 0) {
        const runs = computeObjectRuns(deps.engine(), drawable, missIdx, inputs.palette, deps.snapshot());
        store(
          inputs,
          key,
          missIdx.map((i) => drawable[i]!),
          runs,
        );
      }
      finish(inputs, key, drawable);
    } catch (e) {
      deps.onBusy(false);
      deps.onError(e, inputs.tabId);
    }
  };

  const inWorker = (inputs: LiveInputs, key: string, drawable: readonly DesignObject[], missIdx: number[]) => {
    const handle = deps.compute.requestInstanceMisses(drawable, missIdx, inputs.palette, deps.snapshot());
    job = handle;
    handle.promise.then(
      (answer) => {
        if (!stillCurrent(inputs)) return;
        store(
          inputs,
          key,
          missIdx.map((i) => drawable[i]!),
          missRuns(answer.runs, answer.hexes),
        );
        finish(inputs, key, drawable);
      },
      (e: unknown) => {
        if (isJobCancelled(e) || !stillCurrent(inputs)) return;
        deps.onBusy(false);
        deps.onError(e, inputs.tabId);
      },
    );
  };

  return {
    update(inputs: LiveInputs): void {
      const previous = current;
      current = inputs;
      if (
        previous &&
        previous.tabId === inputs.tabId &&
        previous.objects === inputs.objects &&
        previous.palette === inputs.palette &&
        previous.settingsKey === inputs.settingsKey &&
        previous.liveCalc === inputs.liveCalc
      )
        return;
      cancelPending();
      if (!inputs.liveCalc) return;
      const key = inputs.settingsKey;
      const hit = deps.plans.slotGet<InstanceSet>('gl-inst', inputs.tabId, inputs.objects, inputs.palette, key);
      if (hit) {
        shownTab = inputs.tabId;
        shownFor = inputs;
        deps.onBusy(false);
        deps.onSet(hit, inputs.tabId);
        return;
      }
      deps.onBusy(true);
      if (shownTab !== inputs.tabId) shownTab = null;
      const drawable = drawableObjects(inputs.objects);
      const missIdx = drawable.flatMap((o, i) => (cachedRuns(o, key, inputs.palette) ? [] : [i]));
      const plan = missPlan(
        drawable,
        missIdx.map((i) => drawable[i]!),
      );
      if (plan === 'now') computeHere(inputs, key, drawable, missIdx);
      else {
        pendingIdle = idle(() => {
          pendingIdle = undefined;
          if (!stillCurrent(inputs)) return;
          if (plan === 'idle') computeHere(inputs, key, drawable, missIdx);
          else inWorker(inputs, key, drawable, missIdx);
        });
      }
    },
    /** The drawable objects with their runs, when every one is cached (the 2D look draws runs). */
    runsFor(inputs: LiveInputs): { objects: DesignObject[]; runs: ObjectRuns[] } | null {
      const objects = drawableObjects(inputs.objects);
      const runs = objects.map((o) => cachedRuns(o, inputs.settingsKey, inputs.palette));
      return runs.every((r) => r !== undefined) ? { objects, runs: runs as ObjectRuns[] } : null;
    },
    /** Whether the last set shown belongs to the tab (a tab switch clears the picture until its set is ready). */
    showsTab: (tabId: string) => shownTab === tabId,
    /**
     * Whether the last set shown is the set of the current inputs. While a
     * newer one computes the canvas still draws the old set, and a frame of it
     * must not be kept as the picture of the new object list.
     */
    showsCurrent: () =>
      shownFor !== null &&
      current !== null &&
      shownFor.tabId === current.tabId &&
      shownFor.objects === current.objects &&
      shownFor.palette === current.palette &&
      shownFor.settingsKey === current.settingsKey,
    dispose(): void {
      cancelPending();
      current = null;
    },
  };
}

export type LiveInstances = ReturnType<typeof createLiveInstances>;
