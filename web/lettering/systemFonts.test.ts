// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../platform/platform', async (real) => ({ ...(await real<object>()), isShell: () => true, isTablet: () => false }));
vi.mock('../platform/bridge', () => ({
  listSystemFontsNative: async () => [
    { name: 'Broken Sans', family: 'Broken Sans', path: '/fonts/broken.ttf' },
    { name: 'Plain Sans', family: 'Plain Sans', path: '/fonts/plain.ttf' },
  ],
  readSystemFontNative: async () => new Uint8Array(4),
}));

const { systemFonts } = await import('./systemFonts');
const JOURNAL_KEY = 'tessa-line.active-system-font.v1';
const names = async (force = false, retry = false) => (await systemFonts.list(force, retry)).map((c) => c.fullName);

beforeEach(() => localStorage.clear());

describe('the installed fonts', () => {
  it('hide a font whose load the application did not live through, and one that failed, until the user retries', async () => {
    // The journal names the font that was loading when the application ended.
    localStorage.setItem(JOURNAL_KEY, JSON.stringify({ name: 'Broken Sans', postScriptName: 'Broken Sans' }));
    expect(await names()).toEqual(['Plain Sans']);
    expect(localStorage.getItem(JOURNAL_KEY)).toBeNull();
    expect(await names(true)).toEqual(['Plain Sans']);
    expect(await names(true, true)).toEqual(['Broken Sans', 'Plain Sans']);

    // A load that fails (four bytes are no font) marks the font failed and clears the journal.
    const [, plain] = await systemFonts.list();
    await expect(systemFonts.load(plain!, new Set())).rejects.toThrow();
    expect(localStorage.getItem(JOURNAL_KEY)).toBeNull();
    expect(await names()).toEqual(['Broken Sans']);
    await expect(systemFonts.load(plain!, new Set())).rejects.toMatchObject({ code: 'font-file-unavailable' });
  });
});
