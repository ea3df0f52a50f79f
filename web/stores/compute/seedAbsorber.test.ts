import { describe, expect, it } from 'vitest';
import { createSeedAbsorber, seedSlices } from './seedAbsorber';
import type { JobEngine, Seed } from '../../engine/stitchJobs';
import { packPolylines, packRuns } from '../../engine/plan';

const lines = packPolylines([
  [
    { x: 0, y: 0 },
    { x: 1, y: 0 },
  ],
]);
const seed = (tag: string, n: number, tokens: string[] = []): Seed => ({
  prototypes: [[`${tag}p`, lines]],
  items: Array.from({ length: n }, (_, i) => [`${tag}i${i}`, packRuns([])] as [string, ReturnType<typeof packRuns>]),
  solos: [[`${tag}s`, lines]],
  designTokens: tokens,
});
const keys = (s: Seed) => [...s.prototypes, ...s.items, ...s.solos].map(([k]) => k);

describe('seed absorption', () => {
  it('cuts a seed into slices in order, the design tokens with the last', () => {
    const slices = seedSlices(seed('a', 5, ['t']), 3);
    expect(slices.map(keys)).toEqual([['ap', 'ai0', 'ai1'], ['ai2', 'ai3', 'ai4'], ['as']]);
    expect(slices.map((s) => s.designTokens)).toEqual([[], [], ['t']]);
    expect(seedSlices({ prototypes: [], items: [], solos: [], designTokens: ['t'] })).toHaveLength(1);
    expect(seedSlices({ prototypes: [], items: [], solos: [], designTokens: [] })).toEqual([]);
  });

  it('merges one slice per task, seeds in arrival order, and nothing without an engine', () => {
    const merged: string[][] = [];
    const engine: JobEngine = {
      dispatchJob: () => {
        throw new Error('unused');
      },
      mergeSeed: (text) => {
        const s = JSON.parse(text) as Seed;
        merged.push(keys(s));
        return { ok: true, value: null };
      },
    };
    const tasks: (() => void)[] = [];
    let present = true;
    const absorb = createSeedAbsorber(
      () => (present ? engine : null),
      (step) => tasks.push(step),
    );
    absorb(seed('a', 10));
    absorb(seed('b', 0));
    expect(merged).toEqual([]);
    while (tasks.length > 0) tasks.shift()!();
    expect(merged.map((k) => k.length)).toEqual([8, 4, 2]);
    expect(merged.flat()).toEqual([...keys(seed('a', 10)), ...keys(seed('b', 0))]);
    present = false;
    absorb(seed('c', 1));
    expect(tasks).toEqual([]);
  });
});
