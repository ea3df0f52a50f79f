import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { linePath, object, square, useTestEngine } from '../../../document/testing/fixtures';
import { BAKE_INTERVAL_MS, ClosedStrokeBaker, runningPreview, satinZigzag, type StitchLines } from './livePreview';

beforeAll(useTestEngine);
afterEach(() => vi.useRealTimers());

describe('freehand live stitches', () => {
  const line = linePath({ x: 0, y: 0 }, { x: 10, y: 0 });
  it('an open running stroke is sewn at the running length; a satin stroke zigzags across its width', () => {
    const [run] = runningPreview(line, 2.5);
    expect(run!.length).toBe(5);
    const [zig] = satinZigzag(line, 3, 0.05);
    // Rows never come closer than 0.15 mm: 10 mm give 67 needle points, alternating 1.5 mm either side.
    expect(zig!.length).toBe(68);
    expect(zig!.slice(1, 3).map((p) => p.y)).toEqual([-1.5, 1.5]);
  });

  it('a width profile narrows the zigzag', () => {
    const [zig] = satinZigzag(line, 4, 1, [
      { position: 0, widthMm: 4 },
      { position: 1, widthMm: 1 },
    ]);
    expect(Math.abs(zig![0]!.y)).toBeCloseTo(2);
    expect(Math.abs(zig![zig!.length - 1]!.y)).toBeCloseTo(0.5);
  });

  it('a closed stroke is baked again only when its path changed, and after a slow bake at most every 180 ms', async () => {
    vi.useFakeTimers();
    let now = 0;
    const baked: string[] = [];
    const shown: StitchLines[] = [];
    const baker = new ClosedStrokeBaker(
      async (o) => {
        baked.push(o.id);
        now += 30; // each bake takes 30 ms: slow
        return [[{ x: 0, y: 0 }]];
      },
      (l) => shown.push(l),
      () => now,
    );
    const a = square('a', 0, 0);
    baker.update(a);
    baker.update(a);
    await vi.advanceTimersByTimeAsync(0);
    expect(baked).toEqual(['a']);
    baker.update(object('b', square('b', 1, 1).path));
    baker.update(object('c', square('c', 2, 2).path));
    await vi.advanceTimersByTimeAsync(0);
    expect(baked).toEqual(['a']);
    now += BAKE_INTERVAL_MS;
    await vi.advanceTimersByTimeAsync(BAKE_INTERVAL_MS);
    // The latest stroke waits its turn; the one in between is skipped.
    expect(baked).toEqual(['a', 'c']);
    expect(shown).toHaveLength(2);
    baker.stop();
  });
});
