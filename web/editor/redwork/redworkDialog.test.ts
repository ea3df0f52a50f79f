import { beforeAll, describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import { createProjectStore } from '../../stores/project/projectStore';
import { line, projectWith, RUNNING, testSettings, useTestEngine } from '../../document/testing/fixtures';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { CalculationError } from '../../engine/diagnostics';
import { previewRedwork, type RedworkPreview } from '../../stores/compute/redworkRequests';
import { redworkChannelEnvironment } from '../../stores/compute/testing/redworkChannelWorker';
import { applyRedwork, createRedworkPreview, defaultStitchLength, redworkGroups, type RedworkRequest } from './redworkDialog';

beforeAll(useTestEngine);

const wasmPath = fileURLToPath(new URL('../../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));

const lines = () => [
  line(
    'a',
    [
      { x: 0, y: 0 },
      { x: 10, y: 0 },
    ],
    { colorId: 'red', params: { ...RUNNING, stitchLenMm: 3.2 } as any },
  ),
  line(
    'b',
    [
      { x: 0, y: 5 },
      { x: 10, y: 5 },
    ],
    { colorId: 'blue' },
  ),
  line(
    'c',
    [
      { x: 0, y: 9 },
      { x: 10, y: 9 },
    ],
    { colorId: 'red' },
  ),
];
const palette = [
  { id: 'red', name: 'Red', hex: '#ff0000', locked: false },
  { id: 'blue', name: 'Blue', hex: '#0000ff', locked: false },
] as any;

describe('redwork dialog', () => {
  it('groups the sources by colour with their paths merged, and takes the first running stitch length', () => {
    const groups = redworkGroups(lines(), palette);
    expect(groups.map((g) => [g.colorId, g.hex, g.path.subpaths.length])).toEqual([
      ['red', '#ff0000', 2],
      ['blue', '#0000ff', 1],
    ]);
    expect(defaultStitchLength(lines(), 2.5)).toBe(3.2);
    expect(defaultStitchLength([], 2.5)).toBe(2.5);
    expect(defaultStitchLength([{ ...lines()[0]!, params: { ...RUNNING, stitchLenMm: 9 } as any }], 2.5)).toBe(5);
  });

  it('routes each colour in a redwork worker, ended after its answer, and shows a failure as its text', async () => {
    const { env, stats } = redworkChannelEnvironment(new WebAssembly.Module(readFileSync(wasmPath)));
    const preview = createRedworkPreview((paths, gap, signal) => previewRedwork(paths, gap, signal, env));
    await preview.update(redworkGroups(lines(), palette), 0);
    const routes = get(preview).routes!;
    expect(routes.map((r) => [r.componentCount, r.jumpCount, r.jumps.length])).toEqual([
      [2, 1, 1],
      [1, 0, 0],
    ]);
    // The red strokes' jump runs from where the first route ends to the second route's start.
    expect(routes[0]!.jumps[0]).toEqual([routes[0]!.starts[0], routes[0]!.starts[1]]);
    expect(stats).toEqual({ started: 1, ended: 1 });
    const failing = createRedworkPreview(() =>
      Promise.reject(new CalculationError('compute.unavailable', { stage: 'redwork', messageKey: 'compute.unavailable' })),
    );
    await failing.update(redworkGroups(lines(), palette), 0);
    expect([get(failing).routes, get(failing).error]).toEqual([null, expect.stringContaining('cannot be calculated yet')]);
  });

  it('drops the answer of a preview that a newer change aborted', async () => {
    const answers: ((routes: RedworkPreview[]) => void)[] = [];
    const signals: AbortSignal[] = [];
    const preview = createRedworkPreview((_paths, _gap, signal) => {
      signals.push(signal);
      return new Promise((resolve) => answers.push(resolve));
    });
    const groups = redworkGroups(lines(), palette);
    const first = preview.update(groups, 0);
    const second = preview.update(groups, 0.5);
    expect(signals[0]!.aborted).toBe(true);
    const route = (n: number): RedworkPreview => ({
      starts: [],
      connectors: [],
      jumps: [],
      jumpCount: n,
      sourceLengthMm: 0,
      routeLengthMm: 0,
      componentCount: 1,
    });
    answers[1]!([route(2)]);
    answers[0]!([route(1)]);
    await Promise.all([first, second]);
    expect(get(preview).routes?.[0]?.jumpCount).toBe(2);
  });

  it('creates the redwork for the document it was opened for, and reports "stale" after an edit', async () => {
    for (const edited of [false, true]) {
      const store = createProjectStore({ settings: () => testSettings });
      store.openProjectInNewTab(projectWith(lines()));
      const state = store.get();
      const request: RedworkRequest = {
        target: 'project',
        document: state.project,
        ids: ['a', 'c'],
        objects: state.project.objects.filter((o) => o.id !== 'b'),
        palette,
      };
      if (edited) store.updateObject('b', { name: 'moved on' });
      const target = { current: () => store.get().project, createRedwork: store.createRedwork };
      expect(await applyRedwork(request, { gapMm: 0.2, stitchLenMm: 2 }, target, 'Redwork')).toBe(edited ? 'stale' : 'ok');
      if (!edited) expect(store.get().project.objects.map((o) => o.id)).toEqual(['a', 'b']);
    }
  });
});
