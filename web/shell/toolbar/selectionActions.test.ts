import { get } from 'svelte/store';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { projectWith, square, testSettings, useTestEngine } from '../../document/testing/fixtures';
import type { DesignObject, Project } from '../../document/model';
import { createViewState } from '../../editor/view/viewState';
import { createProjectStore } from '../../stores/project/projectStore';
import { cancelSelection, deleteSelection, editMenuItems, somethingSelected } from './selectionActions';

beforeAll(useTestEngine);

function context(objects: DesignObject[], fields: Partial<Project> = {}) {
  const store = createProjectStore({ settings: () => testSettings, stitchTabCount: () => 0 });
  store.openProjectInNewTab(projectWith(objects, fields));
  return { store, view: createViewState(), source: null };
}

const image = { dataUrl: 'data:image/png;base64,', xMm: 0, yMm: 0, widthMm: 10, heightMm: 10, opacity: 1, visible: true };

describe('the Edit menu from the canvas menu entries', () => {
  it('labels each item by its key, puts a divider above the item after a separator and runs the entry before the canvas refresh', () => {
    const order: string[] = [];
    const entry = (key: string, extra = {}) => ({ key, run: () => order.push(key), ...extra });
    const items = editMenuItems(
      [null, entry('ctx.copy'), entry('ctx.paste', { disabled: true }), null, null, entry('ctx.delete', { danger: true })],
      (k) => `«${k}»`,
      () => order.push('after'),
    );
    expect(items.map(({ key, label, divider, disabled, danger }) => ({ key, label, divider, disabled, danger }))).toEqual([
      { key: '«ctx.copy»', label: '«ctx.copy»', divider: false, disabled: undefined, danger: undefined },
      { key: '«ctx.paste»', label: '«ctx.paste»', divider: false, disabled: true, danger: undefined },
      { key: '«ctx.delete»', label: '«ctx.delete»', divider: true, disabled: undefined, danger: true },
    ]);
    items[2]!.onSelect();
    expect(order).toEqual(['ctx.delete', 'after']);
  });
});

describe('delete and cancel', () => {
  it('deletes a selected axis first, then the unlocked image, then only the unlocked selected objects', () => {
    const ctx = context([square('a', 0, 0), square('b', 20, 0, 10, { locked: true }), square('c', 40, 0)], { image });
    const { store, view } = ctx;
    store.addSymmetryAxis('axis');
    const axisId = Object.keys(store.get().project.symmetryAxes ?? {})[0]!;
    store.setSelection(['a', 'b']);
    view.setSymmetryView(store.get().activeTabId, { axisId, selected: true });
    view.setSymmetryAxisDraft({ id: axisId });
    view.setSymmetryPreview({ tabId: store.get().activeTabId, axisId, selection: ['a'] });
    deleteSelection(ctx);
    expect(store.get().project.symmetryAxes?.[axisId]).toBeUndefined();
    // The Delete key left the axis's draft and mirrored preview behind.
    expect([get(view).symmetryAxisDraft, get(view).symmetryPreview]).toEqual([null, null]);
    expect(store.get().project.objects).toHaveLength(3);
    store.selectImage();
    deleteSelection(ctx);
    expect(store.get().project.image).toBeNull();
    store.setSelection(['a', 'b']);
    expect(somethingSelected(ctx)).toBe(true);
    deleteSelection(ctx);
    expect(store.get().project.objects.map((o) => o.id)).toEqual(['b', 'c']);
  });

  it('keeps a locked image', () => {
    const ctx = context([square('a', 0, 0)], { image: { ...image, locked: true } });
    ctx.store.selectImage();
    deleteSelection(ctx);
    expect(ctx.store.get().project.image).not.toBeNull();
  });

  it('sends Escape to a busy canvas instead of dropping the selection', () => {
    vi.stubGlobal(
      'KeyboardEvent',
      class extends Event {
        readonly key: string;
        constructor(type: string, init: KeyboardEventInit) {
          super(type, init);
          this.key = init.key ?? '';
        }
      },
    );
    const ctx = context([square('a', 0, 0)]);
    ctx.store.setSelection(['a']);
    const target = new EventTarget();
    const keys = vi.fn();
    target.addEventListener('keydown', (e) => keys((e as KeyboardEvent).key));
    ctx.view.setCanvasBusy(true);
    cancelSelection(ctx, target);
    expect(keys).toHaveBeenCalledWith('Escape');
    expect(ctx.store.get().selection).toEqual(['a']);
    ctx.view.setCanvasBusy(false);
    cancelSelection(ctx, target);
    expect(ctx.store.get().selection).toEqual([]);
    expect(somethingSelected(ctx)).toBe(false);
  });
});
