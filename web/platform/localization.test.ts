import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { browserLanguages, chooseLocale, createLocalization, LOCALE_KEY, type TranslationTables } from './localization';
import { MemoryStorage } from './testing/memoryStorage';

const fixture: TranslationTables = {
  de: { 'crash.reload': 'Neu laden', 'only.de': 'nur deutsch', 'project.opened': '„{name}“ geöffnet' },
  en: { 'crash.reload': 'Reload', 'project.opened': 'Opened “{name}” — {name} is ready ({n})' },
  pl: { 'crash.reload': 'Załaduj ponownie' },
};

let storage: MemoryStorage;
const root = { lang: 'en' };
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
  vi.stubGlobal('document', { documentElement: root });
});
afterEach(() => vi.unstubAllGlobals());

describe('locale choice at start', () => {
  it.each([
    { name: 'stored supported code', stored: 'pl', languages: ['de-DE'], expected: 'pl' },
    { name: 'unsupported stored code, first supported browser language', stored: 'it', languages: ['it-IT', 'fr-CA'], expected: 'fr' },
    { name: 'browser language in capitals', stored: null, languages: ['DE-AT'], expected: 'de' },
    { name: 'nothing stored, no languages', stored: null, languages: [], expected: 'en' },
  ])('$name', ({ stored, languages, expected }) => {
    expect(chooseLocale(stored, languages)).toBe(expected);
  });

  it('falls back to the single browser language when the list is empty', () => {
    expect(browserLanguages({ languages: [], language: 'es-MX' })).toEqual(['es-MX']);
  });
});

describe('translate', () => {
  it('looks up the current locale, then English, then German, then answers the key', () => {
    const l10n = createLocalization(fixture, 'pl');
    expect(l10n.translate('crash.reload')).toBe('Załaduj ponownie');
    expect(l10n.translate('project.opened', { name: 'R', n: 2 })).toBe('Opened “R” — R is ready (2)');
    expect(l10n.translate('only.de')).toBe('nur deutsch');
    expect(l10n.translate('updates.invalid')).toBe('updates.invalid');
  });

  it('leaves placeholders without a value and ignores values without a placeholder', () => {
    const l10n = createLocalization(fixture, 'en');
    expect(l10n.translate('project.opened', { other: 1 })).toBe('Opened “{name}” — {name} is ready ({n})');
  });
});

describe('setLocale', () => {
  it('stores the choice, sets the document language and publishes the new translation', () => {
    const l10n = createLocalization(fixture, 'en');
    const seen: string[] = [];
    const stop = l10n.t.subscribe((tr) => seen.push(tr('crash.reload')));
    const hook = vi.fn();
    l10n.onLocaleChosen(hook);
    l10n.setLocale('de');
    stop();
    expect(seen).toEqual(['Reload', 'Neu laden']);
    expect(storage.getItem(LOCALE_KEY)).toBe('de');
    expect(root.lang).toBe('de');
    expect(hook).toHaveBeenCalledWith('de');
  });

  it('takes a tablet locale without calling the hook, storing it only when explicit', () => {
    const l10n = createLocalization(fixture, 'en');
    const hook = vi.fn();
    l10n.onLocaleChosen(hook);
    l10n.setLocaleFromTablet('fr', true);
    expect(storage.getItem(LOCALE_KEY)).toBe('fr');
    l10n.setLocaleFromTablet('pl', false);
    expect(storage.getItem(LOCALE_KEY)).toBeNull();
    expect(get(l10n.locale)).toBe('pl');
    expect(hook).not.toHaveBeenCalled();
  });

  it('shows a language whose table loads only once it is in, and the one chosen last', async () => {
    const tables: Record<string, Record<string, string>> = { en: { 'crash.reload': 'Reload' } };
    const pending = new Map<string, () => void>();
    const load = (code: string) =>
      new Promise<void>((resolve) => pending.set(code, () => ((tables[code] = { 'crash.reload': `reload in ${code}` }), resolve())));
    const l10n = createLocalization(tables, 'en', load);
    l10n.setLocale('fr');
    expect([l10n.currentLocale(), l10n.translate('crash.reload'), storage.getItem(LOCALE_KEY)]).toEqual(['en', 'Reload', 'fr']);
    // Chosen again before the first table is in: the later choice wins, whatever order the tables arrive in.
    l10n.setLocale('pl');
    pending.get('pl')!();
    pending.get('fr')!();
    await Promise.resolve();
    expect([get(l10n.locale), l10n.translate('crash.reload'), root.lang]).toEqual(['pl', 'reload in pl', 'pl']);
  });

  it('keeps working when storage throws', () => {
    storage.failing = true;
    const l10n = createLocalization(fixture, 'en');
    l10n.setLocale('de');
    expect(l10n.translate('crash.reload')).toBe('Neu laden');
  });
});

describe('number formats', () => {
  it('formats with the locale grouping and at most the given fraction digits', () => {
    const l10n = createLocalization(fixture, 'de');
    expect(l10n.formatNumber(1234.5)).toBe('1.234,5');
    expect(l10n.formatNumber(1234.5, 0)).toBe('1.235');
    expect(l10n.formatNumber(2)).toBe('2');
    l10n.setLocale('en');
    expect(l10n.formatInteger(1234.5)).toBe('1,235');
  });
});
