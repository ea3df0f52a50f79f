// The toolbar's actions on the canvas selection. The Edit menu of a project
// tab lists the canvas context menu's own entries (the canvas publishes what
// they need through the view state's selection-menu extras); the Cancel and
// Delete buttons end an interaction, clear the selection or delete it.
//
//   const items = editMenuItems(menuEntries(machine, services), translate);
//   deleteSelection({ store, view: viewState, source });
import { get } from 'svelte/store';
import type { MenuEntry } from '../../editor/tools/contextMenu';
import type { AnyMachine } from '../../editor/tools/machines';
import { NodeContext } from '../../editor/tools/node/nodeContext';
import { deleteAxis } from '../../editor/overlays/symmetryView';
import type { viewState as ViewStateStore } from '../../editor/view/viewState';
import type { ProjectStore } from '../../stores/project/projectStore';
import type { MenuItem } from './menuItem';

/** What the canvas editor offers the toolbar while it is mounted (the view state's selection-menu extras). */
export interface CanvasMenuSource {
  /** The active tool's state machine, whose node selection adds the node entries. */
  machine(): AnyMachine | null;
  fitSelection(): void;
  rename(id: string): void;
  /** Called after an entry ran, so the canvas redraws what the tool shows. */
  ran(): void;
}

/**
 * Menu entries as toolbar items: each item's label is its key's text and
 * serves as its key; a null entry (a separator) becomes a divider above the
 * item that follows it.
 */
export function editMenuItems(entries: readonly (MenuEntry | null)[], translate: (key: string) => string, after: () => void = () => {}): MenuItem[] {
  const items: MenuItem[] = [];
  let divider = false;
  for (const entry of entries) {
    if (entry === null) {
      divider = items.length > 0;
      continue;
    }
    const label = translate(entry.key);
    items.push({ key: label, label, disabled: entry.disabled, danger: entry.danger, divider, onSelect: () => (entry.run(), after()) });
    divider = false;
  }
  return items;
}

export interface SelectionContext {
  readonly store: ProjectStore;
  readonly view: typeof ViewStateStore;
  readonly source: CanvasMenuSource | null;
}

const axisSelected = ({ store, view }: SelectionContext) => {
  const { activeTabId, project } = store.get();
  const sym = get(view).symmetryByTab[activeTabId];
  return sym?.selected && sym.axisId && project.symmetryAxes?.[sym.axisId] ? sym.axisId : null;
};

/** Whether anything is selected: objects, the background image or a symmetry axis. */
export function somethingSelected(ctx: SelectionContext): boolean {
  const s = ctx.store.get();
  return s.selection.length > 0 || s.imageSelected || axisSelected(ctx) !== null;
}

/**
 * Cancel: while the canvas is busy with an interaction, a synthetic Escape
 * ends it (the tool handles its own cancel); otherwise the selection and the
 * selected symmetry axis are let go.
 */
export function cancelSelection(ctx: SelectionContext, target: EventTarget = window): void {
  if (get(ctx.view).canvasBusy) {
    target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    return;
  }
  clearSelection(ctx);
}

/** Lets go of the selected objects, the background image and the selected symmetry axis. */
export function clearSelection(ctx: Omit<SelectionContext, 'source'>): void {
  ctx.store.setSelection([]);
  const tab = ctx.store.get().activeTabId;
  if (get(ctx.view).symmetryByTab[tab]?.selected) ctx.view.setSymmetryView(tab, { selected: false });
}

/**
 * Delete: the node tool's selected nodes when it has some; else a selected
 * symmetry axis, else the unlocked background image, else the unlocked
 * selected objects.
 */
export function deleteSelection(ctx: SelectionContext): void {
  const node = ctx.source?.machine()?.ctx;
  if (node instanceof NodeContext && node.nodes.size > 0 && node.deleteSelected()) return ctx.source?.ran();
  const { store, view } = ctx;
  const axis = axisSelected(ctx);
  const s = store.get();
  if (axis) return deleteAxis(store, view, axis);
  if (s.imageSelected && s.project.image && !s.project.image.locked) return store.setImage(null);
  const unlocked = s.project.objects.filter((o) => s.selection.includes(o.id) && !o.locked).map((o) => o.id);
  if (unlocked.length > 0) store.removeObjects(unlocked);
}
