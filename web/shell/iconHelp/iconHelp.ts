// The icon help's state: closed, or open at one page of the project
// editor's pages. Opening docks a floating objects panel (its buttons are
// labelled on the last page) and closing floats it again where it was. The
// picture mode, for the manual's screenshots, keeps the overlay open through
// presses and keys.
//
//   iconHelp.toggle('project'); iconHelp.next(); iconHelp.close();
//   installIconHelpShot(window);  // with "?iconhelp" in the address: __iconHelpShot(2)
import { get, writable } from 'svelte/store';
import type { Point } from '../../document/model';
import { viewState } from '../../editor/view/viewState';
import { PAGES, type HelpPage } from './iconHelpLayout';

export interface IconHelpState {
  readonly open: boolean;
  readonly page: number;
  readonly pages: readonly HelpPage[];
  /** Where the objects panel floated before the overlay docked it, if it did. */
  readonly wasFloating: Point | null;
  /** Opened for a screenshot: presses and keys leave it open. */
  readonly picture: boolean;
}

const OBJECTS_PANEL = 'objects';
const closed: IconHelpState = { open: false, page: 0, pages: [], wasFloating: null, picture: false };
const store = writable<IconHelpState>(closed);

function openAt(page: number, picture: boolean): void {
  const floating = get(viewState).floatingPanels[OBJECTS_PANEL] ?? null;
  if (floating) viewState.setPanelFloating(OBJECTS_PANEL, false);
  store.set({ open: true, page: Math.max(0, Math.min(PAGES.length - 1, Math.trunc(page) || 0)), pages: PAGES, wasFloating: floating, picture });
}

function close(): void {
  const { wasFloating } = get(store);
  store.set(closed);
  if (wasFloating) viewState.setPanelFloating(OBJECTS_PANEL, true, wasFloating);
}

export const iconHelp = {
  subscribe: store.subscribe,
  /** Closes an open overlay, else opens the pages of the mode (the project editor has pages, other modes none). */
  toggle(mode: 'project' | 'stitch') {
    if (get(store).open) return close();
    if (mode === 'project') openAt(0, false);
  },
  close,
  /** Opens the project pages at `page` in the picture mode. */
  shot: (page: number) => openAt(page, true),
  next: () => store.update((s) => (s.open ? { ...s, page: (s.page + 1) % s.pages.length } : s)),
  prev: () => store.update((s) => (s.open ? { ...s, page: (s.page + s.pages.length - 1) % s.pages.length } : s)),
};

type ShotWindow = Pick<Window, 'location'> & { __iconHelpShot?: (page: number) => void };

/** With the query parameter "iconhelp" in the page address, offers `__iconHelpShot` (page) on the window. */
export function installIconHelpShot(win: ShotWindow): () => void {
  if (!new URLSearchParams(win.location.search).has('iconhelp')) return () => {};
  win.__iconHelpShot = iconHelp.shot;
  return () => delete win.__iconHelpShot;
}
