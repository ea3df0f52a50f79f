// Platform tests: which of the product's shells the page runs in.
//
// The same page serves the desktop shell, the tablet shells (iPad, Android)
// and a plain browser. Each test is computed from the navigator on every call,
// so nothing here holds state; tests pass an environment of their own.

import { shellPresent } from './ipc';

export interface PlatformEnv {
  readonly userAgent: string;
  readonly platform: string;
  readonly maxTouchPoints: number;
  readonly coarsePointer: boolean;
  readonly shell: boolean;
}

export function currentPlatform(): PlatformEnv {
  const nav = globalThis.navigator;
  return {
    userAgent: nav?.userAgent ?? '',
    platform: nav?.platform ?? '',
    maxTouchPoints: nav?.maxTouchPoints ?? 0,
    coarsePointer: globalThis.matchMedia?.('(any-pointer: coarse)').matches ?? false,
    shell: shellPresent(),
  };
}

export const isShell = (env = currentPlatform()) => env.shell;

export const isAndroid = (env = currentPlatform()) => /android/i.test(env.userAgent);

/** iPadOS reports itself as a Mac; only its touch points tell it apart. */
export function isIPad(env = currentPlatform()): boolean {
  if (isAndroid(env)) return false;
  if (/iPad|iPhone|iPod/.test(env.userAgent) || /iPad|iPhone|iPod/.test(env.platform)) return true;
  return (env.userAgent.includes('Macintosh') || env.platform === 'MacIntel') && env.maxTouchPoints > 1;
}

export const isTablet = (env = currentPlatform()) => isIPad(env) || isAndroid(env);

export function isMac(env = currentPlatform()): boolean {
  const macPlatform = /Macintosh|MacIntel|MacPPC|Mac68K/.test(env.platform) || env.userAgent.includes('Mac OS X');
  return macPlatform && !isIPad(env);
}

export const isAndroidShell = (env = currentPlatform()) => isAndroid(env) && env.shell;

export const isTouchPrimary = (env = currentPlatform()) => env.maxTouchPoints > 0 && env.coarsePointer;
