import { describe, expect, it } from 'vitest';
import { initialPanel, keptInside, sidebarWidth } from './sidebarLayout';
import { failureLines } from './failureLines';
import { summedCount } from '../objects/objectCounts';

describe('the sidebar layout', () => {
  it.each([
    { stored: null, width: 1200, multiHoop: true, expected: 'props' },
    { stored: null, width: 800, multiHoop: true, expected: null },
    { stored: '', width: 1200, multiHoop: true, expected: null },
    { stored: 'objects', width: 1200, multiHoop: true, expected: 'objects' },
    { stored: 'nonsense', width: 1200, multiHoop: true, expected: 'props' },
    { stored: 'rehoop', width: 1200, multiHoop: false, expected: null },
    { stored: 'rehoop', width: 1200, multiHoop: true, expected: 'rehoop' },
  ])('stored $stored in a $width px window opens $expected', ({ stored, width, multiHoop, expected }) => {
    expect(initialPanel(stored, width, multiHoop)).toBe(expected);
  });

  it.each([
    [100, 1400, 280],
    [900, 1400, 640],
    [600, 1000, 520],
    [400, 600, 280],
    [900, 1280, 640],
    [900, 700, 280],
  ])('a wanted width of %d px in a %d px window gives %d px', (wanted, windowWidth, expected) => {
    expect(sidebarWidth(wanted, windowWidth)).toBe(expected);
  });

  it('keeps a floating panel 8 px inside the viewport, shrinking it to the room', () => {
    const viewport = { width: 1000, height: 700 };
    expect(keptInside({ x: -50, y: 900, width: 320, height: 400 }, viewport)).toEqual({ x: 8, y: 292, width: 320, height: 400 });
    expect(keptInside({ x: 0, y: 0, width: 100, height: 50 }, viewport)).toMatchObject({ width: 280, height: 160 });
    expect(keptInside({ x: 0, y: 0, width: 900, height: 900 }, { width: 200, height: 100 })).toEqual({ x: 8, y: 8, width: 184, height: 84 });
  });
});

describe('the status bar and failure block', () => {
  it('sums counts only when every count is known', () => {
    expect(summedCount([10, 20])).toBe(30);
    expect(summedCount([10, undefined])).toBeNull();
    expect(summedCount([])).toBe(0);
  });

  it('lists each distinct (object, step, message) once, unnamed objects by place', () => {
    const objects = [
      { id: 'a', name: 'Leaf' },
      { id: 'b', name: '' },
    ];
    const fail = (scope: 'canvas' | 'counts', objectId?: string) => ({
      tabId: 't',
      scope,
      messageKey: 'compute.objectFailed',
      diagnostic: { stage: scope, ...(objectId && { objectId }) },
    });
    const lines = failureLines([fail('canvas', 'a'), fail('canvas', 'a'), fail('counts', 'b'), fail('counts')], objects);
    expect(lines.map((l) => [l.name, l.index, l.stage])).toEqual([
      ['Leaf', 0, 'canvas'],
      ['', 1, 'counts'],
      ['', null, 'counts'],
    ]);
  });
});
