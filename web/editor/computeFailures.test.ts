// A computation cancelled because newer work replaced it is no failure: when
// the next design's work supersedes a running job, nothing may be listed with
// the tab's failures (the failure text would name "cancelled" and stay). And a
// design loaded into a tab starts without the failures of the one it replaced.
import { get } from 'svelte/store';
import { afterEach, expect, it } from 'vitest';
import { projectWith, square, testSettings } from '../document/testing/fixtures';
import { toCalculationError } from '../engine/diagnostics';
import type { StitchPlan } from '../engine/plan';
import { createComputeClient } from '../stores/compute/computeClient';
import { JobCancelled } from '../stores/compute/jobQueue';
import { scriptedWorker } from '../stores/compute/testing/channelWorker';
import { createProjectStore } from '../stores/project/projectStore';
import { heatCells } from './canvas/heat';
import { clearFailuresOfReplacedDesigns, computeFailures, failuresOfTab, reportFailure, retryComputations } from './computeFailures';
import { StitchView } from './stitchview/StitchView';
import { fakeCanvas } from './stitchview/testing/fakeCanvas';

afterEach(() => retryComputations());

/** A plan large enough that its heat is computed in the worker. */
const heavyPlan = (shift: number): StitchPlan => ({
  stitches: Array.from({ length: 9000 }, (_, i) => ({ x: (i % 100) + shift, y: Math.floor(i / 100), cmd: 'stitch' as const })),
  threadOrder: [{ id: 'a', hex: '#ff0000', name: 'A' }],
  stopHints: [],
  stats: { stitchCount: 9000, jumpCount: 0, trimCount: 0, colorChanges: 0, stops: 0, minX: 0, minY: 0, maxX: 100, maxY: 90, threadMm: 9000, estMinutes: 1 },
});

const tabFailures = (tabId: string) => failuresOfTab(get(computeFailures), tabId).map((f) => `${f.scope}: ${f.messageKey}`);

it('records no failure when the next design supersedes a running heat job, and leaves heat unblocked', async () => {
  // A worker that never answers: the first design's heat job is still running when the next one's is asked.
  const compute = createComputeClient({
    createWorker: () => scriptedWorker(() => null),
    module: async () => ({}) as WebAssembly.Module,
    seedEngine: () => null,
    snapshot: () => ({}) as never,
  });
  const deps = { compute, engine: () => ({}) as never, snapshot: () => ({}) as never };
  const store = createProjectStore({ settings: () => testSettings });
  store.loadProject(projectWith([square('a', 0, 0)]));
  const tab = store.get().activeTabId;
  const stop = clearFailuresOfReplacedDesigns(store);
  // The preview's picture, wired to the failures as its panel wires it.
  const view = new StitchView(fakeCanvas(), { heat: deps });
  view.setHeatErrorHandler((e) => reportFailure(tab, 'preview-heat', e));
  view.resize(400, 300, 1, 0);
  view.setPlan(heavyPlan(0), null, true, 10);
  view.setShowHeat(true);
  await new Promise((r) => setTimeout(r));

  store.loadProject(projectWith([square('b', 20, 0)]));
  const next = heatCells(heavyPlan(20), deps); // the canvas asks the heat of the new design's plan
  next.promise.catch(() => undefined);
  await new Promise((r) => setTimeout(r));

  expect(tabFailures(tab)).toEqual([]);
  expect(view.heatIsBlocked).toBe(false);
  next.release();
  stop();
});

it.each([
  { name: 'a cancellation', error: new JobCancelled(), kept: false },
  { name: "a cancellation wrapped in a stage's error", error: toCalculationError(new JobCancelled(), 'density'), kept: false },
  { name: 'a real failure', error: new Error('worker died'), kept: true },
])('reporting $name keeps a failure: $kept', ({ error, kept }) => {
  reportFailure('t1', 'heat', error);
  expect(tabFailures('t1')).toEqual(kept ? ['heat: worker died'] : []);
});

it("drops a tab's failures when another design is loaded into it, not when its design is edited", () => {
  const store = createProjectStore({ settings: () => testSettings });
  store.loadProject(projectWith([square('a', 0, 0)]));
  const tab = store.get().activeTabId;
  const stop = clearFailuresOfReplacedDesigns(store);
  reportFailure(tab, 'counts', new Error('worker died'));
  store.setDesignName('Edited');
  expect(tabFailures(tab)).toEqual(['counts: worker died']);
  store.loadProject(projectWith([square('b', 20, 0)]));
  expect(tabFailures(tab)).toEqual([]);
  stop();
});
