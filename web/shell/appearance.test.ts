import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { normalizeAppearance, setAppearance, startAppearance } from './appearance';
import { installFakeShell, type FakeShell } from '../platform/testing/fakeShell';
import { MemoryStorage } from '../platform/testing/memoryStorage';

let storage: MemoryStorage;
let shell: FakeShell;
let prefersDark = false;
const mediaListeners = new Set<() => void>();
const root = { dataset: {} as Record<string, string>, style: {} as Record<string, string> };

beforeEach(() => {
  storage = new MemoryStorage();
  shell = installFakeShell({ window_set_theme: () => null });
  vi.stubGlobal('localStorage', storage);
  vi.stubGlobal('document', { documentElement: root });
  vi.stubGlobal('matchMedia', () => ({
    get matches() {
      return prefersDark;
    },
    addEventListener: (_: string, f: () => void) => mediaListeners.add(f),
    removeEventListener: (_: string, f: () => void) => mediaListeners.delete(f),
  }));
});
afterEach(() => vi.unstubAllGlobals());

const sentThemes = () => shell.calls.filter((c) => c.command === 'window_set_theme').map((c) => c.args.theme);

it('reads a stored appearance other than light and dark as system', () => {
  expect(['light', 'dark', 'sepia', null].map(normalizeAppearance)).toEqual(['light', 'dark', 'system', 'system']);
});

it('applies the palette and the window theme, following the system while set to system', async () => {
  setAppearance('system');
  const stop = startAppearance();
  expect([root.dataset.theme, root.style.colorScheme]).toEqual(['light', 'light']);
  prefersDark = true;
  for (const f of mediaListeners) f();
  expect(root.dataset.theme).toBe('dark');
  setAppearance('light');
  expect(storage.getItem('loomquill.appearance.v1')).toBe('light');
  expect(root.dataset.theme).toBe('light');
  await vi.waitFor(() => expect(sentThemes().at(-1)).toBe('light'));
  // The system flipping back changes nothing while the choice is explicit.
  prefersDark = false;
  for (const f of mediaListeners) f();
  stop();
  // The two system requests were overtaken before they went out: only the latest reaches the window.
  expect(sentThemes()).toEqual(['light']);
});
