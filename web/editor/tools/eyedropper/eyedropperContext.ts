// The eyedropper: a click on an object gives its colour to every other
// selected object (one undo step), or with nothing else selected makes it the
// freehand colour, then the select tool returns. Other parts ask for one pick
// with `requestColorPick`: the tool comes up, the next click on an object
// answers that object's palette colour and the previous tool returns. A pick
// that is abandoned (Escape, another tool, another tab, the asking picker
// closed) ends with the eyedropper, so it never answers a later click.
import type { ProjectStore } from '../../../stores/project/projectStore';
import { objectAt, outlineHitPx } from '../hitTest';
import { pxToMm, type EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

let pending: { onPick: (colorId: string) => void; previousTool: string; tabId: string } | null = null;

/** Switches to the eyedropper for one pick; the callback gets the picked object's colour id. */
export function requestColorPick(store: Pick<ProjectStore, 'get' | 'setTool'>, onPick: (colorId: string) => void): void {
  const s = store.get();
  pending = { onPick, previousTool: s.activeTool === 'eyedropper' ? 'select' : s.activeTool, tabId: s.activeTabId };
  store.setTool('eyedropper');
}

/** Whether a pick was requested (the tool then answers it instead of recolouring). */
export const colorPickPending = () => pending !== null;

/** Drops a requested pick without an answer. */
export function cancelColorPick(): void {
  pending = null;
}

export class EyedropperContext {
  constructor(readonly host: EditorHost) {}

  pick(e: ToolPointer): void {
    const { project, selection, activeTabId } = this.host.store.get();
    const hit = objectAt(project, e.mm, pxToMm(this.host, outlineHitPx(e.pointerType)));
    if (!hit) return;
    const request = pending;
    pending = null;
    if (request) {
      if (request.tabId === activeTabId) request.onPick(hit.colorId);
      this.host.store.setTool(request.previousTool);
      return;
    }
    const others = selection.filter((id) => id !== hit.id);
    if (others.length) this.host.store.updateObjectsMany(others.map((id) => ({ id, partial: { colorId: hit.colorId } })));
    else this.host.setFreehandColor(hit.colorId);
    this.host.store.setTool('select');
  }
}
