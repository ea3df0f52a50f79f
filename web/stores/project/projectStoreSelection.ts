// The project store's selection and tool actions: they change no design, so
// they commit nothing and add no undo step.
import { sameContent } from '../../document/projectRecords';
import type { StoreCore } from './projectStoreCore';

export function selectionActions(core: StoreCore) {
  const actions = {
    setSelection(ids: readonly string[]) {
      const exists = new Set(core.project().objects.map((o) => o.id));
      const selection = [...new Set(ids)].filter((id) => exists.has(id));
      if (!core.state.imageSelected && sameContent(selection, core.state.selection)) return;
      core.set({ ...core.state, selection, imageSelected: false });
    },
    selectAll: () => actions.setSelection(core.project().objects.map((o) => o.id)),
    invertSelection() {
      const selected = new Set(core.state.selection);
      actions.setSelection(
        core
          .project()
          .objects.filter((o) => !selected.has(o.id))
          .map((o) => o.id),
      );
    },
    selectSameColor() {
      if (core.state.selection.length === 0) return;
      const selected = new Set(core.state.selection);
      const colors = new Set(
        core
          .project()
          .objects.filter((o) => selected.has(o.id))
          .map((o) => o.colorId),
      );
      actions.setSelection(
        core
          .project()
          .objects.filter((o) => colors.has(o.colorId))
          .map((o) => o.id),
      );
    },
    selectImage() {
      if (core.project().image && !core.state.imageSelected) core.set({ ...core.state, imageSelected: true, selection: [] });
    },
    setTool(tool: string) {
      if (tool !== core.state.activeTool) core.set({ ...core.state, activeTool: tool });
    },
  };
  return actions;
}
