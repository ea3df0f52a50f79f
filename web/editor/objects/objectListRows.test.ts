// @vitest-environment happy-dom
// The object list, mounted: a finger reorders a row by its grip (a short
// twitch reorders nothing), a mouse by dragging the row itself, and a selected group aligns as a whole or, with
// the switch off, member by member. A row's button acts on a finger's
// release when it moved at most 10 px, once, and never selects the row. A
// group's eye hides or shows all its members.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { firstPoints, ids, projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import { projectStore } from '../../stores/project/projectStore';
import ObjectList from './ObjectList.svelte';

beforeAll(useTestEngine);

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

function show(objects: Parameters<typeof projectWith>[0], selection: string[] = []) {
  const store = projectStore();
  store.openProjectInNewTab(projectWith(objects));
  store.setSelection(selection);
  mounted = mount(ObjectList, { target: document.body });
  flushSync();
  return store;
}
const row = (id: string) => document.querySelector<HTMLElement>(`[data-object-id="${id}"]`)!;

/** A touch drag on a row's grip that ends over `onto`, moving `dy` px on the way. */
function gripDrag(id: string, onto: HTMLElement, dy: number) {
  const grip = row(id).querySelector<HTMLElement>('[data-testid="obj-grip"]')!;
  grip.setPointerCapture = () => {};
  vi.spyOn(document, 'elementFromPoint').mockReturnValue(onto);
  const at = (type: string, y: number) =>
    (type === 'pointerdown' ? grip : window).dispatchEvent(
      new PointerEvent(type, { pointerId: 1, pointerType: 'touch', button: 0, clientX: 10, clientY: y, bubbles: true }),
    );
  at('pointerdown', 100);
  at('pointermove', 100 + dy / 2);
  at('pointermove', 100 + dy);
  flushSync();
  at('pointerup', 100 + dy);
  flushSync();
}

/** A finger on `button`: pressed, slid `dx` px, released, then the browser's click. */
function tap(button: HTMLElement, dx: number) {
  const at = (type: string, x: number) =>
    button.dispatchEvent(new PointerEvent(type, { pointerId: 2, pointerType: 'touch', button: 0, clientX: x, clientY: 50, bubbles: true }));
  at('pointerdown', 100);
  at('pointermove', 100 + dx);
  at('pointerup', 100 + dx);
  button.click();
  flushSync();
}

describe('the object list', () => {
  it("acts on a row button when the finger moved at most 10 px, once, and leaves the row's selection alone", () => {
    const store = show([square('a', 0, 0), square('b', 20, 0)], ['a']);
    const visible = () => store.get().project.objects.find((o) => o.id === 'b')!.visible;
    const button = () => row('b').querySelector<HTMLElement>('[data-testid="obj-visible"]')!;
    tap(button(), 10);
    expect(visible()).toBe(false);
    expect(store.get().selection).toEqual(['a']);
    tap(button(), 11);
    expect(visible()).toBe(false);
    button().click();
    flushSync();
    expect(visible()).toBe(true);
  });

  it('moves a row dragged by its grip before the row it is dropped on', () => {
    const store = show([square('a', 0, 0), square('b', 20, 0), square('c', 40, 0)]);
    gripDrag('c', row('a'), -60);
    expect(ids(store.get().project)).toEqual(['c', 'a', 'b']);
  });

  it("moves a row a mouse drags natively before the row it is dropped on, and into that row's group", () => {
    const store = show([square('a', 0, 0, 10, { groupId: 'g' }), square('b', 20, 0, 10, { groupId: 'g' }), square('c', 40, 0)]);
    const at = (type: string, el: Element) => el.dispatchEvent(new Event(type, { bubbles: true, cancelable: true }));
    at('dragstart', row('c').querySelector('[data-testid="obj-name"]')!);
    at('drop', row('b'));
    flushSync();
    expect(store.get().project.objects.map((o) => [o.id, o.groupId])).toEqual([
      ['a', 'g'],
      ['c', 'g'],
      ['b', 'g'],
    ]);
  });

  it('leaves the order alone when the finger moves less than the grip needs', () => {
    const store = show([square('a', 0, 0), square('b', 20, 0), square('c', 40, 0)]);
    gripDrag('c', row('a'), -3);
    expect(ids(store.get().project)).toEqual(['a', 'b', 'c']);
  });

  it("hides every member with a group's eye, and a partly hidden group's eye shows them all", () => {
    const store = show([square('a', 0, 0, 10, { groupId: 'g' }), square('b', 20, 0, 10, { groupId: 'g', visible: false }), square('c', 40, 0)]);
    const shown = () => store.get().project.objects.map((o) => o.visible);
    const eye = () => document.querySelector<HTMLElement>('[data-testid="group-visible"]')!;
    eye().click();
    flushSync();
    expect(shown()).toEqual([true, true, true]);
    eye().click();
    flushSync();
    expect(shown()).toEqual([false, false, true]);
  });

  it('aligns a selected group as a whole, or its members one by one with the switch off', () => {
    const objects = [square('a', 0, 0, 10, { groupId: 'g' }), square('b', 20, 0, 10, { groupId: 'g' }), square('c', 0, 30, 4)];
    const store = show(objects, ['a', 'b', 'c']);
    const xs = () => store.get().project.objects.map((o) => firstPoints(o)[0]!.x);
    document.querySelector<HTMLButtonElement>('[data-testid="align-right"]')!.click();
    expect(xs()).toEqual([0, 20, 26]);
    store.undo();
    const wholeGroups = document.querySelector<HTMLInputElement>('[data-testid="align-group"] input')!;
    expect(wholeGroups.checked).toBe(true);
    wholeGroups.click();
    flushSync();
    document.querySelector<HTMLButtonElement>('[data-testid="align-right"]')!.click();
    expect(xs()).toEqual([20, 20, 26]);
  });
});
