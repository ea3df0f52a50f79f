import { describe, expect, it } from 'vitest';
import { drawnRows, focusAfterKey } from './glyphGrid';

describe('the glyph grid', () => {
  it.each([
    // scrollTop, view height, rows → drawn
    [0, 300, 50, { first: 0, last: 5 }],
    [560, 300, 50, { first: 3, last: 10 }],
    [5000, 300, 50, { first: 42, last: 50 }],
    [0, 0, 1, { first: 0, last: 1 }],
  ])('draws the rows in view and two more each side (scroll %i, view %i, %i rows)', (top, view, rows, drawn) => {
    expect(drawnRows(top, view, 112, rows)).toEqual(drawn);
  });

  it.each([
    ['ArrowRight', false, 4, 5],
    ['ArrowLeft', false, 0, 0],
    ['ArrowDown', false, 8, 9],
    ['ArrowUp', false, 1, 0],
    ['Home', false, 7, 0],
    ['End', false, 0, 9],
    ['Tab', false, 4, 5],
    ['Tab', true, 4, 3],
    ['Tab', false, 9, null],
    ['Tab', true, 0, null],
    ['Enter', false, 4, null],
  ] as const)('%s (shift %s) from tile %i focuses %s', (key, shiftKey, from, to) => {
    expect(focusAfterKey({ key, code: key, shiftKey }, from, 10, 3)).toBe(to);
  });

  it('takes the key WebKitGTK gives Shift+Tab for Shift+Tab', () => {
    expect(focusAfterKey({ key: 'Unidentified', code: 'Tab', shiftKey: true }, 4, 10, 3)).toBe(3);
    expect(focusAfterKey({ key: 'Unidentified', code: 'KeyQ', shiftKey: true }, 4, 10, 3)).toBeNull();
  });
});
