// Start-up of the page: language, appearance, platform guards, the engine
// (wired to its wrapper modules and every area's rules), then the
// application (or, in the manual's window, the manual).
//
// The start-up screen shows from the first byte of the page (its markup is in
// index.html) until the engine is compiled and instantiated and the view to
// show has loaded; a failure on the way ends on the crash screen. The entry
// chunk stays small: the stores, the document operations and every area's
// rules load as chunks of their own while the engine compiles, and so does
// the one language's table the first frame shows.

import { mount } from 'svelte';
import { loadEngine } from '../engine/engine';
import { startAppearance } from './appearance';
import type { LoadedView } from './loadedView';
import Root from './Root.svelte';
import { tablesReady } from '../platform/i18n';
import { isTouchPrimary } from '../platform/platform';
import { startTabletLanguageSync } from '../platform/tabletLanguage';
import { installViewportGuard } from './viewportGuard';

/** Performance marks and measures of the start-up, read by the start-up benchmark. */
const STARTUP_MARKS = {
  /** The entry chunk has been fetched, parsed and has begun to run. */
  entry: 'tessaline:entry',
  /** Loading the start-up language's table. */
  tables: 'tessaline:tables',
  /** Compiling and instantiating the engine. */
  engine: 'tessaline:engine',
  /** Loading the stores, document operations and rules, and wiring them to the engine. */
  wiring: 'tessaline:wiring',
  interactive: 'tessaline:interactive',
} as const;

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
/** Two frames: the start-up screen has been painted before heavy work begins. */
const twoFrames = async () => {
  await nextFrame();
  await nextFrame();
};

function timedEngineLoad() {
  const start = performance.now();
  const engine = loadEngine().then((loaded) => {
    performance.measure(STARTUP_MARKS.engine, { start, end: performance.now() });
    return loaded;
  });
  const modules = Promise.all([
    import('../stores/compute/engineWiring'),
    import('../stores/project/projectStore'),
    import('../lettering/fontRegistry'),
    import('../lettering/letteringRules'),
  ]);
  return Promise.all([engine, modules]).then(([loaded, [wiring, stores, fonts, lettering]]) => {
    wiring.wireEngine(loaded, { outlineText: lettering.outlineTextRules(fonts.fontRegistry) });
    wiring.followTabChanges(stores.projectStore());
    performance.measure(STARTUP_MARKS.wiring, { start, end: performance.now() });
    return loaded;
  });
}

async function loadManual(): Promise<LoadedView> {
  const manual = await import('../manual/HelpView.svelte');
  return { component: manual.default, props: {}, frame: isTouchPrimary() ? 'app-shell touch-primary' : 'app-shell' };
}

/**
 * A fault-injection point for the end-to-end tests: with this key set in the
 * tab's session storage, start-up fails as a broken update would, so the test
 * can watch the crash screen take over. Nothing else ever sets it.
 */
const STARTUP_FAULT_KEY = 'tessaline.fault.startup';

function injectedStartupFault(): Error | null {
  try {
    return globalThis.sessionStorage?.getItem(STARTUP_FAULT_KEY) ? new Error('start-up fault injected') : null;
  } catch {
    return null;
  }
}

export function startPage(target: HTMLElement): void {
  performance.mark(STARTUP_MARKS.entry);
  const helpMode = new URLSearchParams(globalThis.location.search).has('help');
  // The engine loads while the first frames paint; only the manual's window does without it.
  const engine = helpMode ? null : timedEngineLoad();
  // The application's chunk is fetched and parsed while the engine compiles; it is mounted once both are in.
  const appFrame = helpMode ? null : import('./frame/AppFrame.svelte');
  // A chunk that fails to load fails the start where `load` awaits it, not as a stray rejection before that.
  appFrame?.catch(() => {});
  const languageSynced = startTabletLanguageSync();
  startAppearance();
  installViewportGuard();

  const load = async (): Promise<LoadedView> => {
    await Promise.all([twoFrames(), languageSynced]);
    const fault = injectedStartupFault();
    if (fault) throw fault;
    if (helpMode) return loadManual();
    const [app, ready] = await Promise.all([appFrame!, engine!]);
    // The end-to-end tests' compute hook, loaded only under WebDriver.
    if (globalThis.navigator?.webdriver) {
      void import('../stores/compute/computeAutomation').then((m) => m.installComputeAutomation());
      void import('../editor/canvas/canvasAutomation').then((m) => m.installCanvasAutomation());
      void import('../editor/film/filmAutomation').then((m) => m.installFilmAutomation());
      void import('./frame/frameAutomation').then((m) => m.installFrameAutomation());
    }
    requestAnimationFrame(() => performance.mark(STARTUP_MARKS.interactive));
    return { component: app.default, props: { engineVersion: ready.engineVersion() } };
  };

  // The markup of the start-up screen in index.html gives way to the live one once its texts are in. A table that
  // fails to load leaves the keys in place of the texts; the page still starts.
  const tablesStart = performance.now();
  const mountRoot = () => {
    performance.measure(STARTUP_MARKS.tables, { start: tablesStart, end: performance.now() });
    target.replaceChildren();
    mount(Root, { target, props: { load } });
  };
  tablesReady.then(mountRoot, mountRoot);
}
