// Keeps the native hand-off service configured while someone is signed in
// and the window is in use, and suspended otherwise: at start, on every
// sign-in, sign-out or change of account, when the network comes back and
// when the window is shown again. A timer refreshes the peers and opens
// received copies every 1.5 s, and configures anew every six hours so that
// the device's membership is renewed before it runs out.
//
//   const stop = startHandoffLifecycle({ store, account, desktop, ... });
//   stop();   // timer and listeners gone, the service suspended
import type { Readable } from 'svelte/store';
import type { HandoffStore } from './handoffState';

export const LIFECYCLE_TICK_MS = 1_500;
export const RECONFIGURE_MS = 6 * 60 * 60 * 1000;

/** What the lifecycle needs of the signed-in profile. */
export interface SignedIn {
  readonly profile: { readonly accountId: string; readonly environment: string } | null;
}

export interface LifecycleDeps {
  readonly store: HandoffStore;
  readonly available: () => boolean;
  readonly account: Readable<SignedIn>;
  /** A desktop, where a hidden window stays reachable. */
  readonly desktop: () => boolean;
  readonly documentVisible: () => boolean;
  /** Where "visibilitychange" is heard. */
  readonly document: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  /** Where "online" is heard. */
  readonly window: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  readonly setInterval: (run: () => void, ms: number) => unknown;
  readonly clearInterval: (timer: unknown) => void;
  readonly now: () => number;
}

const accountKey = (s: SignedIn) => (s.profile ? `${s.profile.environment}:${s.profile.accountId}` : '');

/** Starts the lifecycle; answers the function that undoes it. */
export function startHandoffLifecycle(deps: LifecycleDeps): () => void {
  if (!deps.available()) return () => {};
  const { store } = deps;
  let signedIn = false;
  let key: string | null = null;

  const sync = () => {
    if (signedIn) return void store.configure();
    store.cancel();
    store.suspend();
  };

  const unsubscribe = deps.account.subscribe((state) => {
    const next = accountKey(state);
    signedIn = state.profile !== null;
    if (key === null) {
      key = next;
      return;
    }
    if (next === key) return;
    key = next;
    store.forgetAttempt();
    sync();
  });

  const onVisibility = () => {
    if (deps.desktop() || deps.documentVisible()) sync();
    else store.suspend();
  };
  deps.document.addEventListener('visibilitychange', onVisibility);
  deps.window.addEventListener('online', sync);

  let configuredAt = deps.now();
  const timer = deps.setInterval(() => {
    if (deps.now() - configuredAt > RECONFIGURE_MS && !store.working()) {
      configuredAt = deps.now();
      sync();
    } else void store.refresh();
  }, LIFECYCLE_TICK_MS);

  sync();

  return () => {
    deps.clearInterval(timer);
    deps.document.removeEventListener('visibilitychange', onVisibility);
    deps.window.removeEventListener('online', sync);
    unsubscribe();
    store.suspend();
  };
}
