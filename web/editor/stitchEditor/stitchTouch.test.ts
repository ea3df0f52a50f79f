import { describe, expect, it } from 'vitest';
import { PictureTouch, RowFingers } from './stitchTouch';

const view = { zoom: 1, panX: 0, panY: 0 };
const centre = { x: 100, y: 100 };

describe('touch in the stitch-file editor', () => {
  it('one finger pans the picture, two pinch about their middle', () => {
    const touch = new PictureTouch(() => centre);
    expect(touch.down(1, { x: 100, y: 100 }, 0, view, false)).toBe('navigate');
    expect(touch.move(1, { x: 130, y: 90 })).toEqual({ zoom: 1, panX: 30, panY: -10 });
    touch.up(1, 500, view);
    touch.down(1, { x: 90, y: 100 }, 1000, view, false);
    touch.down(2, { x: 110, y: 100 }, 1000, view, false);
    const pinched = touch.move(2, { x: 130, y: 100 })!;
    expect(pinched.zoom).toBeCloseTo(2);
    // The middle moved from the centre to 10 px right; the point under it stays under it.
    expect(pinched.panX).toBeCloseTo(10);
  });

  it.each([
    { name: 'a two-finger tap undoes', fingers: 2, command: 'undo' },
    { name: 'a three-finger tap redoes', fingers: 3, command: 'redo' },
    { name: 'one finger is no command', fingers: 1, command: null },
  ])('$name', ({ fingers, command }) => {
    const touch = new PictureTouch(() => centre);
    for (let i = 0; i < fingers; i++) touch.down(i, { x: 50 + i * 30, y: 50 }, 0, view, false);
    let last = null;
    for (let i = 0; i < fingers; i++) last = touch.up(i, 200, view).command;
    expect(last).toBe(command);
  });

  it("with fingers drawing the first finger is the tool's and the view stays", () => {
    const touch = new PictureTouch(() => centre);
    expect(touch.down(7, { x: 10, y: 10 }, 0, view, true)).toBe('tool');
    expect(touch.move(7, { x: 40, y: 10 })).toBeNull();
    expect(touch.up(7, 100, view).tool).toBe(true);
  });

  it('a second finger on the list asks for the range and quiets clicks for 600 ms', () => {
    const rows = new RowFingers();
    expect(rows.fingerDown(1, 0)).toBe(false);
    expect(rows.fingerDown(2, 100)).toBe(true);
    expect(rows.clickAllowed(650)).toBe(false);
    expect(rows.clickAllowed(700)).toBe(true);
    rows.fingerUp(2);
    expect(rows.fingerDown(3, 800)).toBe(true);
  });
});
