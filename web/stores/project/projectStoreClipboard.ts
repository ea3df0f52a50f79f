// The project store's clipboard and duplication actions: copy, cut and paste
// of objects (shared by all tabs), duplicates and repeats, and the style
// clipboard.
import { duplicateSelection } from '../../document/edits/copies';
import { duplicateSelectionGrid, duplicateSelectionLinear, type LinearOptions } from '../../document/edits/duplication';
import { deepCopy, findObject, mapObjects } from '../../document/projectRecords';
import { copyRecord, pasteRecord } from './clipboard';
import type { StoreCore } from './projectStoreCore';
import { removeWithFollowUps } from './projectStoreObjects';

export function clipboardActions(core: StoreCore) {
  /** Whether a selected object shares a symmetry link with an unselected one. */
  const splitsSymmetry = () => {
    const { selection, project } = core.state;
    const selected = new Set(selection);
    const links = new Set(project.objects.filter((o) => selected.has(o.id) && o.symmetry).map((o) => o.symmetry!.linkId));
    return project.objects.some((o) => o.symmetry && links.has(o.symmetry.linkId) && !selected.has(o.id));
  };
  const actions = {
    copySelection() {
      const record = copyRecord(core.project(), core.state.selection);
      if (record) core.set({ ...core.state, clipboard: record });
    },
    cutSelection() {
      if (core.state.selection.length === 0) return;
      if (splitsSymmetry()) return core.refuse('symmetry.dissolveFirst');
      actions.copySelection();
      removeWithFollowUps(core, core.state.selection);
    },
    pasteClipboard() {
      core.guarded(() => core.apply(pasteRecord(core.project(), core.state.clipboard)));
    },
    duplicateSelection() {
      core.guarded(() => core.apply(duplicateSelection(core.project(), core.state.selection)));
    },
    duplicateSelectionAt(dx: number, dy: number) {
      core.guarded(() => core.apply(duplicateSelection(core.project(), core.state.selection, dx, dy)));
    },
    duplicateSelectionGrid(options: { count: number; spacingMm: number }) {
      core.guarded(() => core.apply(duplicateSelectionGrid(core.project(), core.state.selection, options)));
    },
    duplicateSelectionLinear(options: LinearOptions, quarterTurns = 0) {
      core.guarded(() => core.apply(duplicateSelectionLinear(core.project(), core.state.selection, options, quarterTurns)));
    },
    copyStyle() {
      const first = findObject(core.project(), core.state.selection[0] ?? '');
      if (first) core.set({ ...core.state, styleClipboard: { params: deepCopy(first.params), colorId: first.colorId } });
    },
    pasteStyle() {
      const style = core.state.styleClipboard;
      if (!style) return;
      const ids = new Set(core.editable().map((o) => o.id));
      core.commit(mapObjects(core.project(), (o) => (ids.has(o.id) ? { ...o, colorId: style.colorId, params: deepCopy(style.params) } : o)));
    },
  };
  return actions;
}
