// Window operations of the native shell that the page uses: focusing and
// creating a window by label, and the theme of the calling window.

import { invoke } from './ipc';

export type WindowTheme = 'light' | 'dark';

export interface WindowOptions {
  readonly label: string;
  /** Asset path of the page the window shows, with its query. */
  readonly url: string;
  readonly title: string;
  readonly width: number;
  readonly height: number;
  readonly minWidth: number;
  readonly minHeight: number;
  readonly resizable: boolean;
  /** null: follow the system's appearance. */
  readonly theme: WindowTheme | null;
}

/** Gives the window `label` the focus; answers false when there is no such window. */
export const focusWindow = (label: string) => invoke<boolean>('window_focus', { label });

/** Creates a webview window; rejects when the shell cannot create it. */
export const createWindow = (options: WindowOptions) => invoke<null>('window_create', options);

/** Sets the theme of the window the page runs in; null follows the system. */
export const setWindowTheme = (theme: WindowTheme | null) => invoke<null>('window_set_theme', { theme });
