// A hook for the end-to-end tests: the page offers `tessalineCompute` with
// the plan provider's compile and the two ways of compiling a design, each
// answering its stitch count and its time, and the redwork worker's preview
// and bake. Start-up loads this module only
// when WebDriver controls the page (navigator.webdriver, which the shell's
// automation mode sets); in every other run the hook is absent.
//
//   await tessalineCompute.planForTab(project, 'tab-1');   // {stitchCount, ms}
//   await tessalineCompute.redworkPreview(paths, 0.8);     // one preview per path
import type { DesignObject, Project } from '../../document/model';
import { computeClient, withoutImage } from './computeClient';
import { loadedEngine } from '../../engine/engine';
import { planProvider } from './planProvider';
import { bakeObjects, previewRedwork } from './redworkRequests';
import type { StitchPlan } from '../../engine/plan';
import { compileProject } from '../../engine/stitchJobs';

interface Timed {
  stitchCount: number;
  ms: number;
}

async function timed(work: () => StitchPlan | Promise<StitchPlan>): Promise<Timed> {
  const start = performance.now();
  const plan = await work();
  return { stitchCount: plan.stats.stitchCount, ms: performance.now() - start };
}

let serial = 0;

export function installComputeAutomation(): void {
  const compute = computeClient();
  Object.assign(globalThis, {
    tessalineCompute: {
      planForTab: (project: Project, tabId: string) => timed(() => planProvider().planForTab(project, tabId).promise),
      compileInWorker: (project: Project) => timed(() => compute.requestCompile(project, { tieStitches: true }, project, `automation:${++serial}`).promise),
      compileOnMainThread: (project: Project) => timed(() => compileProject(loadedEngine()!, withoutImage(project), { tieStitches: true }, compute.snapshot())),
      redworkPreview: (paths: unknown[], gapMm: number) => previewRedwork(paths, gapMm),
      redworkBake: (objects: DesignObject[]) =>
        bakeObjects(
          objects,
          undefined,
          objects.map((o) => o.id),
        ),
    },
  });
}
