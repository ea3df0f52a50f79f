// Keeps the page's language in step with the Android tablet's language
// setting. Everywhere else it finishes at once.
//
// The tablet answers its language state: an explicit choice, the system's
// languages, and whether it still waits for the page's older choice (kept in
// the page's storage before the tablet had a setting of its own).

import { isLocaleCode, type LocaleCode } from '../locales/codes';
import { androidCall } from './androidBridge';
import { currentLocale, onLocaleChosen, setLocaleFromTablet } from './i18n';
import { LOCALE_KEY } from './localization';
import { isAndroidShell } from './platform';
import { readStored } from './storage';

interface TabletLanguageState {
  readonly locale?: string | null;
  readonly systemLocales?: readonly string[];
  readonly migrationPending?: boolean;
}

const TIMEOUT_MS = 3000;

function withTimeout<T>(call: Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('language-timeout')), TIMEOUT_MS);
    call.then(resolve, reject).finally(() => clearTimeout(timer));
  });
}

const askTablet = () => withTimeout(androidCall<TabletLanguageState>('getLanguageState'));
const tellTablet = (locale: LocaleCode) => withTimeout(androidCall('setLanguage', { locale }));

function applyTabletState(state: TabletLanguageState): void {
  if (isLocaleCode(state.locale)) {
    setLocaleFromTablet(state.locale, true);
    return;
  }
  const system = (state.systemLocales ?? []).map((l) => l.toLowerCase().split('-')[0]).find(isLocaleCode);
  setLocaleFromTablet(system ?? 'en', false);
}

/** Starts the synchronisation; resolves once the tablet's first answer is applied (or it failed). */
export async function startTabletLanguageSync(): Promise<void> {
  if (!isAndroidShell()) return;
  let ended = false;
  let latest = 0;
  let chain: Promise<unknown> = Promise.resolve();
  const end = () => {
    ended = true;
    onLocaleChosen(null);
  };

  try {
    const state = await askTablet();
    if (state.migrationPending) {
      const stored = readStored(LOCALE_KEY);
      await tellTablet(isLocaleCode(state.locale) ? state.locale : isLocaleCode(stored) ? stored : currentLocale());
    }
    applyTabletState(state);
  } catch {
    end();
    return;
  }

  onLocaleChosen((code) => void tellTablet(code).catch(end));
  const refresh = () => {
    if (ended) return;
    const request = ++latest;
    chain = chain
      .then(askTablet)
      .then((state) => request === latest && !ended && applyTabletState(state))
      .catch(end);
  };
  globalThis.addEventListener('kiv:android-language', refresh);
  globalThis.addEventListener('focus', refresh);
  globalThis.document?.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') refresh();
  });
}
