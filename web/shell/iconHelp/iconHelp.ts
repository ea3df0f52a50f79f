// The icon help's state: closed, or open at one page of the project
// editor's pages.
//
//   iconHelp.toggle('project'); iconHelp.next(); iconHelp.close();
import { writable } from 'svelte/store';
import { PAGES, type HelpPage } from './iconHelpLayout';

export interface IconHelpState {
  readonly open: boolean;
  readonly page: number;
  readonly pages: readonly HelpPage[];
}

const closed: IconHelpState = { open: false, page: 0, pages: [] };
const store = writable<IconHelpState>(closed);

export const iconHelp = {
  subscribe: store.subscribe,
  /** Closes an open overlay, else opens the pages of the mode (the project editor has pages, other modes none). */
  toggle(mode: 'project' | 'stitch') {
    store.update((s) => (s.open ? closed : mode === 'project' ? { open: true, page: 0, pages: PAGES } : closed));
  },
  close: () => store.set(closed),
  next: () => store.update((s) => (s.open ? { ...s, page: (s.page + 1) % s.pages.length } : s)),
  prev: () => store.update((s) => (s.open ? { ...s, page: (s.page + s.pages.length - 1) % s.pages.length } : s)),
};
