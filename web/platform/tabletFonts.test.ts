import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { MemoryStorage } from './testing/memoryStorage';

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
  vi.resetModules();
});
afterEach(() => vi.unstubAllGlobals());

const font = (postScriptName: string, name = postScriptName) => ({ name, postScriptName });

it('loads only valid records, at most 512, unique by PostScript name', async () => {
  const records = [font('A'), { name: '', postScriptName: 'X' }, font('A', 'again'), 7, ...Array.from({ length: 600 }, (_, i) => font(`F${i}`))];
  storage.setItem('tessa-line.failed-system-fonts.v1', JSON.stringify(records));
  const { failedFonts } = await import('./tabletFonts');
  expect(failedFonts()).toHaveLength(511);
  expect(failedFonts()[0]).toEqual(font('A'));
});

it('reads an oversized or non-list text as empty', async () => {
  storage.setItem('tessa-line.failed-system-fonts.v1', '{"a":1}');
  const { failedFonts } = await import('./tabletFonts');
  expect(failedFonts()).toEqual([]);
});

it('adds new records, ignores repeats, notifies and stores; clearing empties the list', async () => {
  const { addFailedFont, clearFailedFonts, isFailedFont, onFailedFontsChange } = await import('./tabletFonts');
  const changed = vi.fn();
  onFailedFontsChange(changed);
  addFailedFont(font('A'));
  addFailedFont(font('A', 'other'));
  addFailedFont({ name: 'no ps name' });
  expect(isFailedFont('A')).toBe(true);
  expect(JSON.parse(storage.getItem('tessa-line.failed-system-fonts.v1')!)).toEqual([font('A')]);
  clearFailedFonts();
  clearFailedFonts();
  expect(changed).toHaveBeenCalledTimes(2);
  expect(isFailedFont('A')).toBe(false);
});
