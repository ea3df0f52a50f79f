// The canvas context menu (select and node tools): a small store holding the
// open request (where, for which tool) and the entries for the selection.
// Entries are translation keys with their actions; null is a separator. The
// shape operations report their outcome as a toast.
import { writable } from 'svelte/store';
import { canSplitParts, removeHoles, smoothOutlines, splitParts } from '../../document/booleans';
import type { Point, Project } from '../../document/model';
import type { ProjectStore } from '../../stores/project/projectStore';
import { contourTool } from '../contour/contourTool';
import { canOpenRedwork, openProjectRedwork } from '../redwork/openRedwork';
import { objectAt } from './hitTest';
import type { AnyMachine } from './machines';
import { insideImage } from './select/imageDrag';
import { NodeContext } from './node/nodeContext';

export interface MenuEntry {
  readonly key: string;
  readonly danger?: boolean;
  readonly disabled?: boolean;
  run(): void;
}

export interface MenuRequest {
  /** Window pixels. */
  readonly at: Point;
}

const request = writable<MenuRequest | null>(null);
export const contextMenu = {
  subscribe: request.subscribe,
  open: (r: MenuRequest) => request.set(r),
  close: () => request.set(null),
};

/**
 * What a right click selects before its menu opens: the object under the
 * pointer (within `tolMm`) unless it is selected already, else the visible
 * background image when the click lies on it, else nothing.
 */
export function menuTarget(project: Project, selection: readonly string[], p: Point, tolMm: number): { object: string } | 'image' | null {
  const hit = objectAt(project, p, tolMm);
  if (hit) return selection.includes(hit.id) ? null : { object: hit.id };
  const img = project.image;
  return img?.visible && insideImage(img, p) ? 'image' : null;
}

export interface MenuServices {
  readonly store: ProjectStore;
  translate(key: string, values?: Record<string, string | number>): string;
  toast(kind: 'ok' | 'err', text: string): void;
  fitSelection(): void;
  /** Asks for the selected object's new name at the menu's place. */
  rename(id: string): void;
  /** Opens the grid duplicate dialog. */
  openGrid(): void;
}

export function menuEntries(machine: AnyMachine | null, s: MenuServices): (MenuEntry | null)[] {
  const { store } = s;
  const state = store.get();
  const has = state.selection.length > 0;
  const objects = state.project.objects;
  const shapeOp = (op: typeof splitParts, done: string, none: string) => () => {
    const out = op(store.get().project.objects, store.get().selection);
    if (out.status === 'ok' && out.edits) {
      store.applyObjectEdits(out.edits);
      s.toast('ok', s.translate(done, { n: out.count ?? 0 }));
    } else s.toast('ok', s.translate(none, { n: 0 }));
  };
  const node = machine?.ctx instanceof NodeContext ? machine.ctx : null;
  const start = node?.startAnchor() ?? null;
  const connect = node?.connectable() ?? null;
  const cover = node?.coverRun() ?? null;
  const nodeEntries: (MenuEntry | null)[] = node
    ? [
        { key: 'ctx.toggleSmooth', disabled: !node.hasNodes(), run: () => node.toggleSelected() },
        { key: 'ctx.openNode', run: () => node.openSelected() },
        { key: 'ctx.deleteNode', disabled: !node.hasNodes(), run: () => node.deleteSelected() },
        { key: 'ctxbar.node.connect', disabled: !connect, run: () => connect && store.connectNodes(connect[0], connect[1]) },
        ...(cover ? [{ key: cover.exists ? 'ctxbar.node.coverUngap' : 'ctxbar.node.coverGap', run: () => node.toggleCoverGap() }] : []),
        { key: 'ctx.setStart', disabled: !start, run: () => start && store.setObjectPathStart(start.id, start.ref.sub, start.ref.idx) },
        null,
      ]
    : [];
  // On the background image alone, the menu offers to centre it.
  if (state.imageSelected && !has) return [{ key: 'ctx.centerImage', run: () => store.centerImage() }];
  const selected = objects.filter((o) => state.selection.includes(o.id));
  const redworks = selected.filter((o) => o.params.mode === 'running' && o.params.route === 'redwork');
  return [
    ...nodeEntries,
    { key: 'ctx.rename', disabled: state.selection.length !== 1, run: () => s.rename(state.selection[0]!) },
    { key: 'ctx.copy', disabled: !has, run: () => store.copySelection() },
    { key: 'ctx.paste', disabled: !state.clipboard, run: () => store.pasteClipboard() },
    { key: 'ctx.duplicate', disabled: !has, run: () => store.duplicateSelection() },
    { key: 'ctx.copyStyle', disabled: state.selection.length !== 1, run: () => store.copyStyle() },
    { key: 'ctx.pasteStyle', disabled: !has || !state.styleClipboard, run: () => store.pasteStyle() },
    null,
    { key: 'ctx.selectAll', disabled: objects.length === 0, run: () => store.selectAll() },
    { key: 'ctx.selectSameColor', disabled: !has, run: () => store.selectSameColor() },
    { key: 'ctx.group', disabled: state.selection.length < 2, run: () => store.groupSelection() },
    { key: 'ctx.ungroup', disabled: !objects.some((o) => state.selection.includes(o.id) && o.groupId), run: () => store.ungroupSelection() },
    { key: 'ctx.bringToFront', disabled: !has, run: () => store.bringToFront() },
    { key: 'ctx.sendToBack', disabled: !has, run: () => store.sendToBack() },
    { key: 'ctx.center', disabled: !has, run: () => store.centerSelection() },
    { key: 'ctx.zoomSelection', disabled: !has, run: () => s.fitSelection() },
    { key: 'ctx.reverse', disabled: !has, run: () => store.reverseSelection() },
    { key: 'ctx.startAuto', disabled: !selected.some((o) => o.startLocked), run: () => store.releaseStartLock() },
    { key: 'grid.menu', disabled: !has, run: () => s.openGrid() },
    {
      key: 'redwork.dissolve',
      disabled: redworks.length === 0,
      run: () =>
        store.dissolveRedwork(
          redworks.map((o) => o.id),
          s.translate('redwork.lineName'),
        ),
    },
    null,
    { key: 'ctx.smooth', disabled: !has, run: shapeOp(smoothOutlines, 'ctx.smoothDone', 'ctx.smoothDone') },
    { key: 'ctx.splitParts', disabled: !canSplitParts(objects, state.selection), run: shapeOp(splitParts, 'ctx.splitPartsDone', 'ctx.splitPartsNone') },
    { key: 'ctx.removeHoles', disabled: !has, run: shapeOp(removeHoles, 'ctx.removeHolesDone', 'ctx.removeHolesNone') },
    { key: 'applique.contour', disabled: !has, run: () => contourTool().start() },
    { key: 'redwork.create', disabled: !canOpenRedwork(store), run: () => openProjectRedwork(store) },
    null,
    { key: 'ctx.delete', danger: true, disabled: !has, run: () => store.removeObjects(store.get().selection) },
  ];
}

/** The menu's top-left corner: at the pointer, kept at least 6 px inside the window. */
export function menuPlace(at: Point, size: { w: number; h: number }, win: { w: number; h: number }): Point {
  return { x: Math.max(6, Math.min(at.x, win.w - size.w - 6)), y: Math.max(6, Math.min(at.y, win.h - size.h - 6)) };
}
