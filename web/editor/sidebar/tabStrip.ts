// The tab strip's rules apart from its component: names as shown, renaming,
// the second press that starts it, where a dragged tab lands, and the tabs
// of both kinds in one strip (project tabs first, then stitch files).
//
//   stripTabs(projectStore.tabInfo(), stitchFileStore.tabInfo(), active);
//   renamedTo('  '); // null: a blank name keeps the old one
export type TabKind = 'project' | 'stitch';

export interface StripTab {
  readonly id: string;
  readonly kind: TabKind;
  readonly name: string;
  readonly dirty: boolean;
  readonly active: boolean;
}

type Info = { readonly id: string; readonly name: string; readonly dirty: boolean };

/** Project tabs first, then stitch-file tabs; `active` names the shown tab of either kind. */
export function stripTabs(projects: readonly Info[], stitches: readonly Info[], active: { kind: TabKind; id: string } | null): StripTab[] {
  const of =
    (kind: TabKind) =>
    (t: Info): StripTab => ({ ...t, kind, active: active?.kind === kind && active.id === t.id });
  return [...projects.map(of('project')), ...stitches.map(of('stitch'))];
}

/** The name typed for a tab, trimmed; null when blank, which keeps the old name. */
export function renamedTo(text: string): string | null {
  const name = text.trim();
  return name === '' ? null : name;
}

export const SECOND_PRESS_MS = 800;

/** Whether a press on `id` at `now` is the second press on the same tab that starts renaming. */
export const isSecondPress = (last: { id: string; at: number } | null, id: string, now: number) =>
  last !== null && last.id === id && now - last.at <= SECOND_PRESS_MS;

/**
 * Where a tab dragged to `x` lands among the tabs of its own kind: before
 * the tab under the pointer (or after it when past its middle), as the id it
 * goes before (null: at the end) and the side the drop marker shows on.
 */
export function tabDrop(
  draggedId: string,
  x: number,
  tabs: readonly { id: string; left: number; width: number }[],
): { beforeId: string | null; markerId: string; side: 'before' | 'after' } | null {
  const at = tabs.findIndex((t) => x >= t.left && x < t.left + t.width);
  const i = at >= 0 ? at : x < (tabs[0]?.left ?? 0) ? 0 : tabs.length - 1;
  const tab = tabs[i];
  if (!tab) return null;
  const after = x >= tab.left + tab.width / 2;
  const beforeId = after ? (tabs[i + 1]?.id ?? null) : tab.id;
  if (beforeId === draggedId || tab.id === draggedId) return null;
  return { beforeId, markerId: tab.id, side: after ? 'after' : 'before' };
}
