import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { followPixelRatio } from './pixelRatio';

let ratio = 1;
const queries: { query: string; listeners: Set<() => void> }[] = [];

beforeEach(() => {
  ratio = 1;
  queries.length = 0;
  vi.stubGlobal('devicePixelRatio', 1);
  vi.stubGlobal('matchMedia', (query: string) => {
    const entry = { query, listeners: new Set<() => void>() };
    queries.push(entry);
    return {
      get matches() {
        return query === `(resolution: ${ratio}dppx)`;
      },
      addEventListener: (_: string, f: () => void) => entry.listeners.add(f),
      removeEventListener: (_: string, f: () => void) => entry.listeners.delete(f),
    };
  });
});
afterEach(() => vi.unstubAllGlobals());

const moveTo = (dpr: number) => {
  ratio = dpr;
  vi.stubGlobal('devicePixelRatio', dpr);
  for (const q of [...queries]) for (const f of [...q.listeners]) f();
};

it('answers the ratio at once and again after the window moves to a monitor with another ratio', () => {
  const seen: number[] = [];
  const stop = followPixelRatio((dpr) => seen.push(dpr));
  expect(seen).toEqual([1]);
  moveTo(2);
  moveTo(1.5);
  expect(seen).toEqual([1, 2, 1.5]);
  expect(queries.map((q) => q.query)).toEqual(['(resolution: 1dppx)', '(resolution: 2dppx)', '(resolution: 1.5dppx)']);
  stop();
  moveTo(1);
  expect(seen).toEqual([1, 2, 1.5]);
  expect(queries.every((q) => q.listeners.size === 0)).toBe(true);
});

it('answers the ratio once where there is no media query', () => {
  vi.stubGlobal('matchMedia', undefined);
  vi.stubGlobal('devicePixelRatio', 2);
  const seen: number[] = [];
  followPixelRatio((dpr) => seen.push(dpr))();
  expect(seen).toEqual([2]);
});
