import { describe, expect, it } from 'vitest';
import { TouchGestures } from './touchGestures';

const v = { scale: 4, tx: 100, ty: 100 };
/** Fingers put down at the given points at time 0, moved by `move`, then lifted at `upAt`. */
function taps(points: { x: number; y: number }[], move: { x: number; y: number }, upAt: number) {
  const t = new TouchGestures();
  points.forEach((p, i) => t.down(i, p, 0, v));
  points.forEach((p, i) => t.move(i, { x: p.x + move.x, y: p.y + move.y }, 1));
  return points.map((_, i) => t.up(i, upAt, v).command).at(-1);
}

describe('finger gestures', () => {
  it.each([
    { name: 'two fingers tapped', fingers: 2, move: { x: 0, y: 0 }, upAt: 200, command: 'undo' },
    { name: 'three fingers tapped', fingers: 3, move: { x: 12, y: 0 }, upAt: 350, command: 'redo' },
    { name: 'two fingers that moved 13 px', fingers: 2, move: { x: 13, y: 0 }, upAt: 200, command: null },
    { name: 'two fingers held too long', fingers: 2, move: { x: 0, y: 0 }, upAt: 351, command: null },
    { name: 'one finger', fingers: 1, move: { x: 0, y: 0 }, upAt: 100, command: null },
  ])('$name: $command', ({ fingers, move, upAt, command }) => {
    const points = Array.from({ length: fingers }, (_, i) => ({ x: 50 + 40 * i, y: 50 }));
    expect(taps(points, move, upAt)).toBe(command);
  });

  it('one finger pans; two fingers pinch about their middle', () => {
    const t = new TouchGestures();
    expect(t.down(1, { x: 10, y: 10 }, 0, v)).toBe('navigate');
    expect(t.move(1, { x: 30, y: 15 }, 1)).toEqual({ scale: 4, tx: 120, ty: 105 });
    t.up(1, 50, v);
    t.down(1, { x: 100, y: 100 }, 100, v);
    t.down(2, { x: 140, y: 100 }, 100, v);
    const pinched = t.move(2, { x: 180, y: 100 }, 1)!;
    // Twice the spread: twice the zoom, the middle moving from 120 to 140.
    expect(pinched.scale).toBe(8);
    expect(pinched.tx).toBeCloseTo(140 - (120 - 100) * 2);
  });

  it('with fingers drawing, the first finger goes to the tool and further fingers are swallowed', () => {
    const t = new TouchGestures(true);
    expect(t.down(1, { x: 0, y: 0 }, 0, v)).toBe('tool');
    expect(t.down(2, { x: 50, y: 0 }, 10, v)).toBe('swallow');
    expect(t.move(1, { x: 40, y: 0 }, 1)).toBeNull();
    expect(t.up(2, 20, v)).toEqual({ tool: false, command: null });
    expect(t.up(1, 30, v).tool).toBe(true);
  });

  it('with fingers drawing, a further finger held during the drag acts as Shift until it lifts', () => {
    const t = new TouchGestures(true);
    t.down(1, { x: 0, y: 0 }, 0, v);
    expect(t.modifierHeld()).toBe(false);
    t.down(2, { x: 50, y: 0 }, 10, v);
    expect(t.modifierHeld()).toBe(true);
    t.up(2, 20, v);
    expect(t.modifierHeld()).toBe(false);
    t.down(2, { x: 50, y: 0 }, 30, v);
    t.up(1, 40, v);
    // With the tool's finger up, the finger left modifies nothing.
    expect(t.modifierHeld()).toBe(false);
    // Fingers that navigate are never a modifier.
    const nav = new TouchGestures(false);
    nav.down(1, { x: 0, y: 0 }, 0, v);
    nav.down(2, { x: 50, y: 0 }, 0, v);
    expect(nav.modifierHeld()).toBe(false);
  });
});
