import { afterEach, describe, expect, it } from 'vitest';
import { keptOnScreen, POS_KEY, storedFloating, storedPosition, storeFloating, storePosition } from './shapePanelPlace';

const memory = new Map<string, string>();
globalThis.localStorage = {
  getItem: (k: string) => memory.get(k) ?? null,
  setItem: (k: string, v: string) => void memory.set(k, v),
  removeItem: (k: string) => void memory.delete(k),
} as Storage;
afterEach(() => memory.clear());

describe("the shape panel's place", () => {
  it('keeps the floating switch and the position, and reads damaged text as the default', () => {
    expect(storedFloating()).toBe(false);
    storeFloating(true);
    expect(storedFloating()).toBe(true);
    storePosition({ x: 120.4, y: 33.6 });
    expect(storedPosition()).toEqual({ x: 120, y: 34 });
    for (const bad of ['{', '"x"', '{"x":"1","y":2}', 'null', '[1,2]']) {
      memory.set(POS_KEY, bad);
      expect(storedPosition()).toEqual({ x: 80, y: 80 });
    }
  });

  it('holds a dragged panel 8 px inside the window', () => {
    expect(keptOnScreen({ x: -50, y: 900 }, { w: 200, h: 100 }, { w: 800, h: 600 })).toEqual({ x: 8, y: 492 });
  });
});
