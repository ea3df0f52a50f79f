import { beforeAll, describe, expect, it } from 'vitest';
import { square, useTestEngine } from '../../../document/testing/fixtures';
import { contextCommands } from '../contextBar';
import { SCALE, toolHarness } from '../testing';
import { requestColorPick } from '../eyedropper/eyedropperContext';
import { measure } from './measurement';

beforeAll(useTestEngine);

describe('measure, eyedropper and the context bar', () => {
  it.each([
    ['along x', { x: 10, y: 0 }, { mm: 10, deg: 0, stitches3: 4, stitches4: 3 }],
    ['up the screen is 90 degrees (y up)', { x: 0, y: -6 }, { mm: 6, deg: 90, stitches3: 2, stitches4: 2 }],
    ['down-left', { x: -3, y: 4 }, { mm: 5, deg: 233.13, stitches3: 2, stitches4: 2 }],
  ])('measures %s', (_name, to, expected) => {
    const m = measure({ x: 0, y: 0 }, to);
    expect(m.mm).toBeCloseTo(expected.mm);
    expect(m.deg).toBeCloseTo(expected.deg, 1);
    expect([m.stitches3, m.stitches4]).toEqual([expected.stitches3, expected.stitches4]);
  });

  it('a drag keeps a measurement (Shift at 45 degrees); a click without moving clears it, as does the bar', () => {
    const h = toolHarness('measure', []);
    h.drag({ x: 0, y: 0 }, { x: 10, y: 9 }, { shift: true });
    const m = h.host.overlay.get().measure!;
    expect(m.to.x).toBeCloseTo(m.to.y * 1);
    expect(h.host.busy).toBe(true);
    h.down(5, 5);
    h.up(5 + 2 / SCALE, 5);
    expect(h.host.overlay.get().measure).toBeNull();
    expect(h.host.busy).toBe(false);
    h.drag({ x: 0, y: 0 }, { x: 10, y: 0 });
    const [clear] = contextCommands(h.machine, h.host.overlay.get());
    expect(clear!.key).toBe('ctxbar.measure.clear');
    clear!.run();
    expect(h.host.overlay.get().measure).toBeNull();
  });

  it('the eyedropper gives the clicked colour to the other selected objects in one step, else makes it the freehand colour', () => {
    const h = toolHarness('eyedropper', [square('a', 0, 0, 10, { colorId: 'red' }), square('b', 20, 0, 10, { colorId: 'blue' })], { selection: ['b'] });
    h.down(5, 5);
    expect(h.objects()[1]!.colorId).toBe('red');
    expect(h.steps()).toBe(1);
    expect(h.host.store.get().activeTool).toBe('select');
    const alone = toolHarness('eyedropper', [square('a', 0, 0, 10, { colorId: 'red' })]);
    alone.down(5, 5);
    expect(alone.host.freehandColor).toBe('red');
  });

  // Only the select tool widened an object's hit outline under a finger; the
  // eyedropper, the node tool and the knife path kept the mouse's 10 px.
  it.each([
    { pointer: 'mouse' as const, picked: 'blue' },
    { pointer: 'touch' as const, picked: 'red' },
  ])('a $pointer press 8 px beside an object picks it only under a finger', ({ pointer, picked }) => {
    const h = toolHarness('eyedropper', [square('a', 0, 0, 10, { colorId: 'red' }), square('b', 20, 0, 10, { colorId: 'blue' })], { selection: ['b'] });
    h.down(10 + 8 / SCALE, 5, { pointerType: pointer });
    expect(h.objects()[1]!.colorId).toBe(picked);
  });

  it('requestColorPick answers the next picked colour and returns to the previous tool, recolouring nothing', () => {
    const h = toolHarness('eyedropper', [square('a', 0, 0, 10, { colorId: 'red' }), square('b', 20, 0, 10, { colorId: 'blue' })], { selection: ['b'] });
    h.host.store.setTool('node');
    let picked = '';
    requestColorPick(h.host.store, (id) => (picked = id));
    expect(h.host.store.get().activeTool).toBe('eyedropper');
    h.down(5, 5);
    expect(picked).toBe('red');
    expect(h.host.store.get().activeTool).toBe('node');
    expect(h.objects()[1]!.colorId).toBe('blue');
    expect(h.steps()).toBe(0);
  });

  // A pick abandoned for another tool answered the next ordinary eyedropper click.
  it('an abandoned pick answers nothing: the next eyedropper click recolours the selection', () => {
    const h = toolHarness('eyedropper', [square('a', 0, 0, 10, { colorId: 'red' }), square('b', 20, 0, 10, { colorId: 'blue' })], { selection: ['b'] });
    let picked = '';
    requestColorPick(h.host.store, (id) => (picked = id));
    // Choosing another tool cancels the eyedropper's machine; coming back makes a fresh one.
    h.machine.cancel();
    h.down(5, 5);
    expect(picked).toBe('');
    expect(h.objects()[1]!.colorId).toBe('red');
    expect(h.host.store.get().activeTool).toBe('select');
  });

  it("the pen's bar offers close only with three anchors; the node tool's connect only for two open ends", () => {
    const pen = toolHarness('pen', []);
    pen.down(0, 0);
    pen.up(0, 0);
    pen.down(10, 0);
    pen.up(10, 0);
    const bar = contextCommands(pen.machine, pen.host.overlay.get());
    expect(bar.map((c) => [c.key, !!c.disabled])).toEqual([
      ['ctxbar.pen.close', true],
      ['ctxbar.pen.finish', false],
      ['ctxbar.pen.cancel', false],
    ]);
    bar[1]!.run();
    expect(pen.objects()).toHaveLength(1);
    const node = toolHarness('node', [square('a', 0, 0)], { selection: ['a'] });
    expect(contextCommands(node.machine, node.host.overlay.get()).find((c) => c.key === 'ctxbar.node.connect')!.disabled).toBe(true);
  });
});
