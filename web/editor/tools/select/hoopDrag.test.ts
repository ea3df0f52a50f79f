import { beforeAll, describe, expect, it } from 'vitest';
import { useTestEngine } from '../../../document/testing/fixtures';
import { initialViewState } from '../../view/viewState';
import { toolHarness } from '../testing';

beforeAll(useTestEngine);

const frames = [
  { x: -60, y: -40, w: 50, h: 40 },
  { x: 10, y: -40, w: 50, h: 40 },
];
const harness = (on: boolean) =>
  toolHarness('select', [], {
    project: { multiHoopMode: 'manual', manualHoops: frames },
    view: { multiHoop: { ...initialViewState().multiHoop, enabled: on } },
  });

describe('manual multi-hoop frames', () => {
  it('a drag on a frame outline moves that frame in one undo step', () => {
    const h = harness(true);
    h.drag({ x: 10, y: -20 }, { x: 15, y: -18 });
    expect(h.host.store.get().project.manualHoops).toEqual([frames[0], { x: 15, y: -38, w: 50, h: 40 }]);
    expect(h.steps()).toBe(1);
  });

  it('frames are left alone while the multi-hoop view is off, and inside a frame a press starts a band', () => {
    const off = harness(false);
    off.drag({ x: 10, y: -20 }, { x: 15, y: -18 });
    expect(off.host.store.get().project.manualHoops).toEqual(frames);
    const on = harness(true);
    on.down(35, -20);
    expect(on.machine.path).toBe('select.banding');
  });
});
