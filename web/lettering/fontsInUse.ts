// The outline fonts that texts use anywhere the user can get back to: every
// open tab's project, its saved copy and its undo and redo history. The font
// registry never drops these.
import type { Project } from '../document/model';
import type { TabSession } from '../stores/project/projectState';
import { projectStore } from '../stores/project/projectStore';

function addFonts(project: Project, into: Set<string>) {
  for (const g of Object.values(project.generators ?? {})) {
    const name = (g as { fontName?: unknown }).fontName;
    if (g.kind === 'text' && typeof name === 'string') into.add(name);
  }
}

/** The font names of the text generators in these tab states. */
export function fontsInUse(sessions: Iterable<Pick<TabSession, 'project' | 'past' | 'future' | 'savedRef'>>): Set<string> {
  const names = new Set<string>();
  const seen = new Set<Project>();
  for (const s of sessions) {
    for (const project of [s.project, s.savedRef, ...s.past, ...s.future]) {
      if (seen.has(project)) continue;
      seen.add(project);
      addFonts(project, names);
    }
  }
  return names;
}

/** The fonts in use in the page's project store. */
export function textFontsInUse(): Set<string> {
  const state = projectStore().get();
  return fontsInUse([state, ...Object.values(state.sessions)]);
}
