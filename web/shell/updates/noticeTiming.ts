// When the update notice shows and hides: it is announced once per version
// and day, only while the page is visible and no modal dialog is open
// (tried at once and every second), and then stays for 12 seconds of time
// in which it is neither hovered, focused, hidden nor behind a dialog.
import { writable, type Readable } from 'svelte/store';
import { readStored, writeStored } from '../../platform/storage';
import { ANNOUNCED_KEY, recordAnnouncement, shouldAnnounce } from './announcement';

export const NOTICE_MS = 12_000;
export const ATTEMPT_MS = 1_000;
export const PAUSE_TEST_MS = 250;

export interface NoticeEnvironment {
  readonly pageVisible: () => boolean;
  readonly modalOpen: () => boolean;
  /** Reads the announcement record; a failing storage reads as null. */
  readonly readRecord: () => string | null;
  /** Writes it; a failing storage drops the write. */
  readonly writeRecord: (text: string) => void;
  readonly now: () => number;
}

export interface NoticeTiming {
  /** The version shown, or null. */
  readonly shown: Readable<string | null>;
  /** Starts announcing `version` unless it was announced today. */
  offer(version: string): void;
  setHovered(on: boolean): void;
  setFocused(on: boolean): void;
  /** Tests the pause at once (a visibility change). */
  recheck(): void;
  close(): void;
  dispose(): void;
}

export function browserNoticeEnvironment(): NoticeEnvironment {
  return {
    pageVisible: () => document.visibilityState !== 'hidden',
    modalOpen: () => document.querySelector('.modal-backdrop, [aria-modal="true"]') !== null,
    readRecord: () => readStored(ANNOUNCED_KEY),
    writeRecord: (text) => void writeStored(ANNOUNCED_KEY, text),
    now: () => Date.now(),
  };
}

export function createNoticeTiming(env: NoticeEnvironment): NoticeTiming {
  const shown = writable<string | null>(null);
  let attempts: ReturnType<typeof setInterval> | undefined;
  let pauseTest: ReturnType<typeof setInterval> | undefined;
  let remaining = NOTICE_MS;
  let lastTest = 0;
  let paused = false;
  let hovered = false;
  let focused = false;

  const blocked = () => !env.pageVisible() || env.modalOpen();

  function stopAttempts() {
    clearInterval(attempts);
    attempts = undefined;
  }

  function hide() {
    clearInterval(pauseTest);
    pauseTest = undefined;
    shown.set(null);
  }

  // Counts the time since the last test unless it was paused, then tests anew.
  function test() {
    const at = env.now();
    if (!paused) remaining = Math.max(0, remaining - (at - lastTest));
    lastTest = at;
    if (remaining <= 0) return hide();
    paused = hovered || focused || blocked();
  }

  function tryAnnounce(version: string) {
    if (blocked()) return;
    stopAttempts();
    // A failed write only means the notice may come again today.
    env.writeRecord(recordAnnouncement(env.readRecord(), version, new Date(env.now())));
    remaining = NOTICE_MS;
    lastTest = env.now();
    paused = hovered || focused;
    shown.set(version);
    pauseTest = setInterval(test, PAUSE_TEST_MS);
  }

  return {
    shown: { subscribe: shown.subscribe },
    offer(version) {
      stopAttempts();
      if (!shouldAnnounce(env.readRecord(), version, new Date(env.now()))) return;
      tryAnnounce(version);
      if (!pauseTest) attempts = setInterval(() => tryAnnounce(version), ATTEMPT_MS);
    },
    setHovered(on) {
      hovered = on;
      if (pauseTest) test();
    },
    setFocused(on) {
      focused = on;
      if (pauseTest) test();
    },
    recheck() {
      if (pauseTest) test();
    },
    close: hide,
    dispose() {
      stopAttempts();
      hide();
    },
  };
}
