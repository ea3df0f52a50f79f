// The active tab's plan with position compensation, shared by the status
// bar and the position panel, and what they read from it: the stitches and
// bounds of some objects (through the plan's owner ranges) and the shift
// the compensation measured for one object.
//
//   $compensatedPlan                          // null while compensation is off or the plan is pending
//   ownedStats(plan, new Set(selection));     // { stitches: 1200, bounds }
//   measuredShift(plan, object);              // 0.42, 0, or null when the object was not compensated
import { derived, readable, type Readable } from 'svelte/store';
import type { DesignObject, Project } from '../../document/model';
import type { Bounds } from '../../document/paths/paths';
import { createCorrectedPlanView } from '../../stores/compute/correctedPlanView';
import { planOwners, type StitchPlan } from '../../engine/plan';
import { planProvider } from '../../stores/compute/planProvider';
import { projectStore } from '../../stores/project/projectStore';
import { settingsStore } from '../../stores/settings/settingsStore';
import { clearFailure, computeRetries, reportFailure } from '../computeFailures';
import { viewState } from '../view/viewState';

/** The active tab and project, told only when either changes (a new selection does not restart the plan job). */
function activeProject(): Readable<{ tabId: string; project: Project }> {
  return readable({ tabId: '', project: projectStore().get().project }, (set) => {
    let last: { tabId: string; project: Project } | null = null;
    return projectStore().subscribe((s) => {
      if (last && last.tabId === s.activeTabId && last.project === s.project) return;
      set((last = { tabId: s.activeTabId, project: s.project }));
    });
  });
}

let shared: Readable<StitchPlan | null> | null = null;

/** The compensated plan of the active tab, computed while some component reads it. */
export function compensatedPlan(): Readable<StitchPlan | null> {
  shared ??= createCorrectedPlanView(planProvider(), {
    active: activeProject(),
    liveCalculation: derived(viewState, (v) => v.liveCalc),
    settingsKey: derived(settingsStore(), () => planProvider().planSettingsKey()),
    retry: computeRetries,
    reportProblem: reportFailure,
    clearProblem: clearFailure,
  })(true);
  return shared;
}

/** The stitch count and the bounds of the stitches the listed objects (all when null) own in the plan. */
export function ownedStats(plan: StitchPlan, ids: ReadonlySet<string> | null): { stitches: number; bounds: Bounds } {
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
  let stitches = 0;
  for (const owner of planOwners(plan)) {
    if (ids && !ids.has(owner.objectId)) continue;
    for (let i = owner.start; i < owner.end; i++) {
      const s = plan.stitches[i];
      if (s?.cmd !== 'stitch') continue;
      stitches += 1;
      minX = Math.min(minX, s.x);
      minY = Math.min(minY, s.y);
      maxX = Math.max(maxX, s.x);
      maxY = Math.max(maxY, s.y);
    }
  }
  return { stitches, bounds: { minX, minY, maxX, maxY } };
}

interface Report {
  readonly objects?: readonly { readonly objectId?: unknown; readonly maxShiftMm?: unknown }[];
}

/** Appliqué and in-the-hoop objects stay where they are drawn: they are placed and cut by hand. */
export const leftOutForManufacturing = (o: DesignObject): boolean => o.params.mode === 'applique' || o.params.mode === 'ith';

/** The largest shift the compensation gave the object (0 when it moved nothing), or null without a report or for objects it leaves out. */
export function measuredShift(plan: StitchPlan | null, o: DesignObject): number | null {
  const report = plan?.positionCompensation as Report | undefined;
  if (!report || !Array.isArray(report.objects) || leftOutForManufacturing(o)) return null;
  const entry = report.objects.find((e) => e.objectId === o.id);
  return typeof entry?.maxShiftMm === 'number' && Number.isFinite(entry.maxShiftMm) ? entry.maxShiftMm : 0;
}
