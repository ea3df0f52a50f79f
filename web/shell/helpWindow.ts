// The manual's own window, labelled "help".

import { currentAppearance } from './appearance';
import { translate } from '../platform/i18n';
import { isShell, isTablet } from '../platform/platform';
import { createWindow, focusWindow } from '../platform/windows';

export const HELP_WINDOW = {
  label: 'help',
  url: 'index.html?help=1',
  width: 980,
  height: 900,
  minWidth: 560,
  minHeight: 420,
} as const;

let opening: Promise<void> | null = null;

/**
 * Opens the manual's window, or focuses it when it is open already. Calls
 * `fallback` where the manual must open inside the main window instead: in a
 * plain browser, on a tablet, or when the window cannot be created.
 */
export function openHelpWindow(fallback: () => void): Promise<void> {
  if (!isShell() || isTablet()) {
    fallback();
    return Promise.resolve();
  }
  // A second request while the first is still creating the window waits for it instead of creating another.
  opening ??= open(fallback).finally(() => {
    opening = null;
  });
  return opening;
}

async function open(fallback: () => void): Promise<void> {
  try {
    if (await focusWindow(HELP_WINDOW.label)) return;
    const appearance = currentAppearance();
    await createWindow({
      ...HELP_WINDOW,
      title: translate('help.windowTitle'),
      resizable: true,
      theme: appearance === 'system' ? null : appearance,
    });
  } catch {
    fallback();
  }
}
