import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { instantiateEngine } from './engine';
import { MemoryBudget, SHARED_TAB, attachEngineCaches, budgetLimit, estimateSize } from './memoryBudget';
import { runJob } from './stitchJobs';

describe('memory budget', () => {
  it('drops the least recently used entries past the limit, keeping the active tab’s', () => {
    const dropped: string[] = [];
    const budget = new MemoryBudget(100);
    const add = (key: string, tab: string, bytes: number) => budget.remember(key, tab, bytes, () => dropped.push(key));
    add('a', 't1', 40);
    add('b', 't2', 40);
    budget.activate('t1');
    add('c', 't2', 40); // 120 over the limit... but only b and c count against it (80)
    expect(dropped).toEqual([]);
    add('d', 't2', 40); // b, c, d = 120: the oldest unpinned one goes
    expect(dropped).toEqual(['b']);
    budget.touch('c');
    add('e', SHARED_TAB, 40); // d is now the oldest
    expect(dropped).toEqual(['b', 'd']);
    budget.forget('c'); // removed without disposing
    budget.retain(['t1']); // t2's entries go; shared ones stay
    expect(dropped).toEqual(['b', 'd']);
    expect(budget.stats()).toEqual({ activeBytes: 40, inactiveBytes: 40, entries: 2, limit: 100 });
  });

  it('is 128 MiB on desktops and 64 MiB on tablets and phones', () => {
    expect(budgetLimit({ userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' })).toBe(128 * 1024 * 1024);
    expect(budgetLimit({ userAgent: 'Mozilla/5.0 (iPad; CPU OS 17_0)' })).toBe(64 * 1024 * 1024);
    expect(budgetLimit({ userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X)', maxTouchPoints: 5 })).toBe(64 * 1024 * 1024);
  });

  it('estimates values by their shape, counting shared objects once', () => {
    const point = { x: 1, y: 2 };
    expect(estimateSize('abc')).toBe(6);
    expect(estimateSize([point, point])).toBe(24 + 16 + 96);
    expect(estimateSize(new Float64Array(10))).toBe(80);
    expect(estimateSize({ name: 'ab', n: 1 })).toBe(64 + 4 + 8);
    expect(estimateSize(new Map([[1, 2]]))).toBe(80);
    expect(estimateSize({ width: 10, height: 5, getContext: () => null })).toBe(200);
  });

  it('holds the engine’s run caches: entries register through the binding and leave the engine when dropped', async () => {
    const module = new WebAssembly.Module(readFileSync(fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url))));
    const engine = await instantiateEngine(module);
    const snap = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };
    const project = {
      objects: [
        {
          id: 'a',
          colorId: 'red',
          params: { mode: 'running' },
          path: {
            subpaths: [
              {
                closed: false,
                anchors: [
                  { p: { x: 0, y: 0 }, hIn: null, hOut: null },
                  { p: { x: 10, y: 0 }, hIn: null, hOut: null },
                ],
              },
            ],
          },
        },
      ],
      palette: [],
    };
    const compile = () => (runJob(engine, { kind: 'compile', snap, project }).result as { seed: { items: unknown[] } }).seed;

    const roomy = new MemoryBudget(1 << 20);
    attachEngineCaches(engine, roomy);
    expect(compile().items.length).toBe(1);
    expect(roomy.stats().entries).toBe(1);
    expect(compile().items.length).toBe(0); // a hit

    // A budget too small for any entry drops each as soon as it is stored.
    attachEngineCaches(engine, new MemoryBudget(10));
    engine.clearRunCaches();
    expect(compile().items.length).toBe(1);
    expect(compile().items.length).toBe(1); // dropped: computed again
    engine.clearCacheBudget();
  });
});
