import { describe, expect, it } from 'vitest';
import type { StitchPlan } from '../../engine/plan';
import { createPreviewState, DEFAULT_VIEW } from './previewState';

describe('preview state', () => {
  it('keeps views and frame indices per tab, within the frames there are, and forgets closed tabs', () => {
    const s = createPreviewState();
    expect(s.viewOf('a')).toEqual(DEFAULT_VIEW);
    s.setView('a', { zoom: 2, panX: 5, panY: 0 });
    s.setView('b', { zoom: 3, panX: 0, panY: 0 });
    s.setFrameIdx('a', 4);
    expect(s.frameIdxOf('a')).toBe(0);
    const frames = [{}, {}, {}] as never[];
    s.setFrames('a', frames);
    s.setFrameIdx('a', (i) => i + 2);
    expect(s.frameIdxOf('a')).toBe(2);
    s.setFrames('a', frames.slice(0, 2)); // the design now needs fewer frames
    expect(s.frameIdxOf('a')).toBe(1);
    s.setFrameIdx('a', (i) => i + 5);
    expect(s.frameIdxOf('a')).toBe(1);
    s.setPlan({ stitches: [] } as unknown as StitchPlan, 'b');
    s.keepTabs(['a']);
    expect(s.get().viewByTab).toEqual({ a: { zoom: 2, panX: 5, panY: 0 } });
    expect(s.get().plan).toBeNull();
    s.setOption('showJumps', true);
    expect(s.get().showJumps).toBe(true);
    expect(s.get().armed).toBe(false);
    s.arm();
    expect(s.get().armed).toBe(true);
  });
});
