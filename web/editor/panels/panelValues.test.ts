import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../shell/testing/memoryStorage';
import { dialAngle, loadPresets, PULL_COMP_KEY, savePresets, turnedImage, withPreset } from './panelValues';

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  Object.assign(globalThis, { localStorage: storage });
});
afterEach(() => {
  delete (globalThis as { localStorage?: Storage }).localStorage;
});

describe('panel values', () => {
  it('turns the background image in quarters, kept in 0..359', () => {
    expect([turnedImage(0, -90), turnedImage(270, 90), turnedImage(45, 90), turnedImage(365, 0)]).toEqual([270, 0, 135, 5]);
  });

  it.each([
    [{ x: 10, y: 0 }, 0], [{ x: 0, y: -10 }, 90], [{ x: -10, y: -10 }, 135], [{ x: -10, y: 0 }, 0], [{ x: 10, y: 10 }, 135], [{ x: 3, y: -5 }, 59],
  ])('reads the dial at %j as %d degrees', (offset, deg) => expect(dialAngle(offset)).toBe(deg));

  it('keeps the built-in presets until a list is stored, refuses a blank name and cuts names at 24 characters', () => {
    expect(loadPresets().map((p) => p.id)).toEqual(['firm', 'stretch', 'veryStretch']);
    savePresets([]);
    expect(loadPresets()).toEqual([]);
    expect(withPreset([], '   ', 0.3, 2, 'a')).toBeNull();
    const list = withPreset([], 'x'.repeat(30), 0.3, 2, 'a')!;
    expect(list).toEqual([{ id: 'a', name: 'x'.repeat(24), mm: 0.3, pct: 2 }]);
    savePresets(list);
    expect(JSON.parse(storage.getItem(PULL_COMP_KEY)!)).toEqual(list);
    storage.setItem(PULL_COMP_KEY, '{');
    expect(loadPresets()).toHaveLength(3);
  });
});
