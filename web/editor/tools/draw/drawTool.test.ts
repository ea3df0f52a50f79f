import { beforeAll, describe, expect, it } from 'vitest';
import { pathBounds } from '../../../document/paths/paths';
import { square, useTestEngine } from '../../../document/testing/fixtures';
import { toolHarness } from '../testing';
import { gestureBox } from './boxGeometry';

beforeAll(useTestEngine);

describe('rectangle, ellipse and line tools', () => {
  it.each([
    ['a box from corner to corner', { shift: false, alt: false }, { x: 10, y: 10, w: 20, h: 10 }],
    ['Shift keeps the aspect by the larger extent', { shift: true, alt: false }, { x: 10, y: 10, w: 20, h: 20 }],
    ['Alt draws from the centre', { shift: false, alt: true }, { x: -10, y: 0, w: 40, h: 20 }],
  ])('%s', (_name, mods, box) => {
    const b = gestureBox({ x: 10, y: 10 }, { x: 30, y: 20 }, { ...mods, aspect: 1 });
    expect(b).toEqual(box);
  });

  it.each(['rect', 'ellipse'])('%s: one drag adds one named, closed fill object in one undo step and returns to select', (tool) => {
    const h = toolHarness(tool, [square('a', 60, 60)], { view: { snapEnabled: false } });
    h.drag({ x: 10, y: 10 }, { x: 30, y: 20 });
    expect(h.steps()).toBe(1);
    const added = h.objects().at(-1)!;
    expect(added.name).toBe(tool === 'rect' ? 'Rectangle 1' : 'Ellipse 1');
    expect(added.path.subpaths[0]!.closed).toBe(true);
    expect(added.params.mode).toBe('fill');
    const b = pathBounds(added.path);
    expect([b.minX, b.minY, b.maxX, b.maxY].map((v) => Math.round(v * 1000) / 1000)).toEqual([10, 10, 30, 20]);
    expect(h.host.store.get().activeTool).toBe('select');
    expect(h.host.store.get().selection).toEqual([added.id]);
    expect(h.host.busy).toBe(false);
    h.host.store.undo();
    expect(h.objects()).toHaveLength(1);
  });

  it.each([
    ['rect', { x: 10.4, y: 30 }],
    ['ellipse', { x: 30, y: 10.3 }],
    ['line', { x: 10.3, y: 10.3 }],
  ])('%s: a gesture under 0.5 mm adds nothing', (tool, end) => {
    const h = toolHarness(tool, [], { view: { snapEnabled: false } });
    h.drag({ x: 10, y: 10 }, end);
    expect(h.steps()).toBe(0);
    expect(h.host.store.get().activeTool).toBe(tool);
  });

  it('a line with Shift runs at 45 degrees and is a running stitch', () => {
    const h = toolHarness('line', [], { view: { snapEnabled: false } });
    h.drag({ x: 0, y: 0 }, { x: 20, y: 18 }, { shift: true });
    const line = h.objects()[0]!;
    const [a, b] = line.path.subpaths[0]!.anchors;
    expect(b!.p.x - a!.p.x).toBeCloseTo(b!.p.y - a!.p.y);
    expect(line.params.mode).toBe('running');
    expect(line.name).toBe('Line 1');
  });

  it('the preview follows the pointer and Escape drops it', () => {
    const h = toolHarness('rect', [], { view: { snapEnabled: false } });
    h.down(0, 0);
    h.move(10, 10);
    expect(h.host.overlay.get().draft).not.toBeNull();
    expect(h.host.busy).toBe(true);
    h.machine.cancel();
    expect(h.host.overlay.get().draft).toBeNull();
    expect(h.host.busy).toBe(false);
    expect(h.machine.path).toBe('rect.idle');
  });
});
