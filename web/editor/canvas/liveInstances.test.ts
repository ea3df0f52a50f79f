import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { line, projectWith, square } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import type { EngineModule } from '../../engine/engine';
import { engineDefaults, snapOf } from '../../engine/defaults';
import type { InstanceMisses } from '../../stores/compute/computeClient';
import type { JobEngine } from '../../engine/stitchJobs';
import type { InstanceSet } from '../render/instanceSet';
import { createLiveInstances, instanceSettingsKey, missPlan, PAGE_THREAD_MISSES } from './liveInstances';

let engine: EngineModule;
beforeAll(async () => {
  engine = await loadTestEngine();
});
const snap = snapOf(engineDefaults);
const KEY = instanceSettingsKey(snap);

function harness() {
  const slots = new Map<string, { a: unknown; b: unknown; key: string; value: unknown }>();
  const jobs: { missIdx: readonly number[]; resolve: (v: InstanceMisses) => void; reject: (e: unknown) => void; released: boolean }[] = [];
  const idles: (() => void)[] = [];
  const computed: number[][] = [];
  const sets: { set: InstanceSet; tabId: string }[] = [];
  const errors: unknown[] = [];
  const counting: JobEngine = {
    dispatchJob: (text: string) => {
      computed.push(JSON.parse(text).missIdx);
      return engine.dispatchJob(text);
    },
    mergeSeed: (s, a) => engine.mergeSeed(s, a),
  };
  const live = createLiveInstances({
    plans: {
      slotGet: ((slot: string, tab: string, a: unknown, b: unknown, key: string) => {
        const e = slots.get(`${slot}:${tab}`);
        return e && e.a === a && e.b === b && e.key === key ? e.value : undefined;
      }) as never,
      slotPut: ((slot: string, tab: string, a: unknown, b: unknown, key: string, value: unknown) => (
        slots.set(`${slot}:${tab}`, { a, b, key, value }),
        value
      )) as never,
    },
    compute: {
      requestInstanceMisses: (_objects, missIdx) => {
        const job = { missIdx, resolve: (_: InstanceMisses) => {}, reject: (_: unknown) => {}, released: false };
        const promise = new Promise<InstanceMisses>((resolve, reject) => Object.assign(job, { resolve, reject }));
        jobs.push(job);
        return { promise, release: () => (job.released = true) };
      },
    },
    engine: () => counting,
    snapshot: () => snap,
    onSet: (set, tabId) => sets.push({ set, tabId }),
    onBusy: () => undefined,
    onError: (e) => errors.push(e),
    idle: (work) => (idles.push(work), idles.length),
    cancelIdle: (h) => (idles[h - 1] = () => undefined),
  });
  return { live, jobs, idles, computed, sets, errors };
}

const fills = (n: number, size = 6) => Array.from({ length: n }, (_, i) => square(`f${i}`, (i % 6) * 8, Math.floor(i / 6) * 8, size));

describe('live instance sets', () => {
  it('an edit of one object recomputes that object only', () => {
    const h = harness();
    const p = projectWith([
      square('a', 0, 0),
      line('b', [
        { x: 0, y: 20 },
        { x: 20, y: 20 },
      ]),
      square('c', 20, 0),
    ]);
    h.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: true });
    expect(h.computed).toEqual([[0, 1, 2]]);
    const edited = p.objects.map((o) =>
      o.id === 'b'
        ? {
            ...o,
            path: line('b', [
              { x: 0, y: 25 },
              { x: 20, y: 25 },
            ]).path,
          }
        : o,
    );
    h.live.update({ tabId: 't', objects: edited, palette: p.palette, settingsKey: KEY, liveCalc: true });
    expect(h.computed[1]).toEqual([1]);
    expect(h.sets).toHaveLength(2);
    expect(h.sets[1]!.set.ranges.get('b')!.count).toBeGreaterThan(0);
    // Back to the first list: every run is cached, nothing is computed.
    h.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: true });
    expect(h.computed).toHaveLength(2);
    expect(Array.from(h.sets[2]!.set.segs)).toEqual(Array.from(h.sets[0]!.set.segs));
  });

  it.each([
    { name: 'a light design', drawable: 3, missing: 3, plan: 'now' },
    { name: 'a heavy design missing a few light objects', drawable: 12, missing: PAGE_THREAD_MISSES, plan: 'idle' },
    { name: 'a heavy design missing many', drawable: 12, missing: PAGE_THREAD_MISSES + 1, plan: 'worker' },
  ])('the heavy rule: $name computes $plan', ({ drawable, missing, plan }) => {
    const objects = fills(drawable);
    expect(missPlan(objects, objects.slice(0, missing))).toBe(plan);
  });

  it('a quilt among the missing objects sends them to the worker', () => {
    const objects = fills(12);
    const quilt = { ...objects[0]!, params: { mode: 'quilt' } } as unknown as DesignObject;
    expect(missPlan([quilt, ...objects.slice(1)], [quilt])).toBe('worker');
  });

  it('drops worker results for a changed object list, tab or live calculation; failures are reported', async () => {
    const h = harness();
    const p = projectWith(fills(12));
    h.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: true });
    h.idles.shift()!();
    expect(h.jobs).toHaveLength(1);
    const moved = p.objects.map((o, i) => (i === 0 ? { ...o, name: 'moved' } : o));
    h.live.update({ tabId: 't', objects: moved, palette: p.palette, settingsKey: KEY, liveCalc: true });
    expect(h.jobs[0]!.released).toBe(true);
    h.jobs[0]!.resolve({ runs: p.objects.map(() => []), hexes: p.objects.map(() => []) });
    await Promise.resolve();
    await Promise.resolve();
    expect(h.sets).toHaveLength(0);

    h.idles.shift()!();
    h.live.update({ tabId: 't', objects: moved, palette: p.palette, settingsKey: KEY, liveCalc: false });
    h.jobs[1]!.resolve({ runs: [], hexes: [] });
    await new Promise((r) => setTimeout(r));
    expect(h.sets).toHaveLength(0);

    h.live.update({ tabId: 'other', objects: moved, palette: p.palette, settingsKey: KEY, liveCalc: true });
    h.idles.shift()!();
    h.live.update({ tabId: 'third', objects: moved, palette: p.palette, settingsKey: KEY, liveCalc: true });
    h.jobs[2]!.reject(new Error('worker died'));
    await new Promise((r) => setTimeout(r));
    expect(h.errors).toHaveLength(0);
    h.idles.shift()!();
    h.jobs[3]!.reject(new Error('worker died'));
    await new Promise((r) => setTimeout(r));
    expect(h.errors).toHaveLength(1);
  });

  // After an edit of a heavy design, a frame drawn while the new set computed
  // was kept as the picture of the new object list, so the new stitches never showed.
  it('tells whether the set it handed on last is the set of the current objects', async () => {
    const h = harness();
    const p = projectWith(fills(12));
    h.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: true });
    expect(h.live.showsCurrent()).toBe(false);
    h.idles.shift()!();
    h.jobs[0]!.resolve({ runs: p.objects.map(() => []), hexes: p.objects.map(() => []) });
    await new Promise((r) => setTimeout(r));
    expect(h.live.showsCurrent()).toBe(true);
    const edited = p.objects.map((o, i) => (i === 0 ? square('f0', 1, 1, 6) : o));
    h.live.update({ tabId: 't', objects: edited, palette: p.palette, settingsKey: KEY, liveCalc: true });
    expect(h.live.showsCurrent()).toBe(false);
    h.idles.shift()!();
    expect(h.sets).toHaveLength(2);
    expect(h.live.showsCurrent()).toBe(true);
  });

  // A new maximum satin stitch left the stitches of the old settings on the
  // canvas until the next edit, and a frame of them was kept as the picture
  // of the new settings.
  it('a new settings key recomputes every object, and the old set is not current meanwhile', async () => {
    const light = harness();
    const p = projectWith(fills(3));
    light.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: true });
    light.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: '7|1', liveCalc: true });
    expect(light.computed).toEqual([
      [0, 1, 2],
      [0, 1, 2],
    ]);
    expect(light.sets).toHaveLength(2);
    expect(light.live.runsFor({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: '7|1', liveCalc: true })).not.toBeNull();
    expect(light.live.runsFor({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: true })).toBeNull();

    const heavy = harness();
    const q = projectWith(fills(12));
    heavy.live.update({ tabId: 't', objects: q.objects, palette: q.palette, settingsKey: KEY, liveCalc: true });
    heavy.idles.shift()!();
    heavy.jobs[0]!.resolve({ runs: q.objects.map(() => []), hexes: q.objects.map(() => []) });
    await new Promise((r) => setTimeout(r));
    expect(heavy.live.showsCurrent()).toBe(true);
    heavy.live.update({ tabId: 't', objects: q.objects, palette: q.palette, settingsKey: '7|1', liveCalc: true });
    expect(heavy.live.showsCurrent()).toBe(false);
    heavy.idles.shift()!();
    expect(heavy.jobs[1]!.missIdx).toHaveLength(12);
    // A result asked for under the old key is dropped once the key changed again.
    heavy.live.update({ tabId: 't', objects: q.objects, palette: q.palette, settingsKey: '8|1', liveCalc: true });
    heavy.jobs[1]!.resolve({ runs: q.objects.map(() => []), hexes: q.objects.map(() => []) });
    await new Promise((r) => setTimeout(r));
    expect(heavy.sets).toHaveLength(1);
  });

  it('turning live calculation off starts nothing', () => {
    const h = harness();
    const p = projectWith(fills(2));
    h.live.update({ tabId: 't', objects: p.objects, palette: p.palette, settingsKey: KEY, liveCalc: false });
    expect(h.computed).toHaveLength(0);
    expect(h.sets).toHaveLength(0);
  });
});
