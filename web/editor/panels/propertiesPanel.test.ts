// @vitest-environment happy-dom
// The properties panel, mounted on a selection: the trim after the
// selection, the machine stop after the selection, the fill angle's dial while a guide sets the rows, and the fill
// patterns a gradient cannot take.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { FILL, projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import { installSatinStyleEngine } from '../../engine/satinStyles';
import { projectStore } from '../../stores/project/projectStore';
import PropertiesPanel from './PropertiesPanel.svelte';

beforeAll(async () => {
  await useTestEngine();
  installSatinStyleEngine(await loadTestEngine());
});

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

function showWith(objects: DesignObject[], selection: string[]) {
  const store = projectStore();
  store.openProjectInNewTab(projectWith(objects));
  store.setSelection(selection);
  mounted = mount(PropertiesPanel, { target: document.body, props: {} });
  flushSync();
  return store;
}
const row = (label: string) => [...document.querySelectorAll<HTMLElement>('.checkbox-field')].find((r) => r.textContent?.includes(label));
const objectById = (id: string) =>
  projectStore()
    .get()
    .project.objects.find((o) => o.id === id)!;

describe('the properties panel', () => {
  it('shows a mixed trim for a mixed selection, sets every object with one choice, and clears it with "auto"', () => {
    showWith([square('a', 0, 0, 10, { trimAfter: 'trim' }), square('b', 20, 0, 10, { trimAfter: 'jump' })], ['a', 'b']);
    const trim = () => document.querySelector<HTMLSelectElement>('[data-testid="trim-after"]')!;
    expect(trim().value).toBe('mixed');
    const choose = (value: string) => {
      trim().value = value;
      trim().dispatchEvent(new Event('change', { bubbles: true }));
      flushSync();
    };
    choose('jump');
    expect(['a', 'b'].map((id) => objectById(id).trimAfter)).toEqual(['jump', 'jump']);
    expect(trim().value).toBe('jump');
    choose('auto');
    expect(['a', 'b'].map((id) => objectById(id).trimAfter)).toEqual([undefined, undefined]);
  });

  it('stops the machine after the last visible stitched object of the selection', () => {
    const hidden = square('c', 40, 0, 10, { name: 'Hidden', visible: false });
    showWith([square('a', 0, 0, 10, { name: 'First' }), square('b', 20, 0, 10, { name: 'Second' }), hidden], ['a', 'b', 'c']);
    const stop = row('Stop after the selection')!;
    expect(stop.querySelector('.info-dot')!.getAttribute('aria-label')).toBe('The machine stops after “Second”.');
    stop.querySelector<HTMLElement>('[role="switch"]')!.click();
    flushSync();
    expect(['a', 'b', 'c'].map((id) => objectById(id).stopAfter)).toEqual([undefined, true, undefined]);
    row('Stop after the selection')!.querySelector<HTMLElement>('[role="switch"]')!.click();
    flushSync();
    expect(objectById('b').stopAfter).toBeUndefined();
  });

  it('hides the angle and its dial while a guide is bound', () => {
    showWith([square('f', 0, 0, 10), square('g', 20, 0, 10, { params: { ...FILL, guidePathId: 'f' } as DesignObject['params'] })], ['f']);
    expect([!!document.querySelector('[data-testid="angle-dial"]'), !!document.querySelector('[data-testid="param-angleDeg"]')]).toEqual([true, true]);
    unmount(mounted!);
    projectStore().setSelection(['g']);
    mounted = mount(PropertiesPanel, { target: document.body, props: {} });
    flushSync();
    expect([!!document.querySelector('[data-testid="angle-dial"]'), !!document.querySelector('[data-testid="param-angleDeg"]')]).toEqual([false, false]);
  });

  it('offers only the patterns a gradient can split, and says so', () => {
    const gradient = { colorId: 'th-white', position: 0.5, width: 0.6 };
    showWith([square('f', 0, 0, 10, { params: { ...FILL, pattern: 'standard', gradient } as DesignObject['params'] })], ['f']);
    const options = [...document.querySelectorAll<HTMLOptionElement>('[data-testid="param-pattern"] option')];
    expect(options.filter((o) => o.disabled).map((o) => o.value)).toEqual(['crosshatch', 'contour', 'satin', 'chevron']);
    const info = document.querySelector('[data-testid="param-pattern"]')!.closest('.field-row')!.querySelector('.info-dot')!;
    expect(info.getAttribute('aria-label')).toBe('Some patterns are not available with a gradient.');
  });

  it('shows the second part of a gradient without controls and goes to its first part', () => {
    const gradient = { colorId: 'th-white', position: 0.5, width: 0.6 };
    const partner = square('p2', 0, 0, 10, { genId: 'p1', params: { ...FILL, gradient: { ...gradient, part: 2 } } as DesignObject['params'] });
    const store = showWith([square('p1', 0, 0, 10, { params: { ...FILL, gradient } as DesignObject['params'] }), partner], ['p2']);
    expect(document.body.textContent).toContain('Second part of the gradient');
    document.querySelector<HTMLButtonElement>('[data-testid="gradient-goto-source"]')!.click();
    flushSync();
    expect(store.get().selection).toEqual(['p1']);
  });

  it('shows what the in-the-hoop check finds wrong with the object', () => {
    const ith = {
      mode: 'ith',
      kind: 'turn-flat',
      stitchLenMm: 2,
      passes: 2,
      frontSeamOffsetMm: 1,
      allowanceMm: 10,
      openings: [],
      layers: [],
      steps: [{ id: 'finish', kind: 'finish', messageKey: 'ith.finish.flat' }],
      preparedPartIds: [],
    } as unknown as DesignObject['params'];
    showWith([square('outer', 0, 0, 40, { params: ith }), square('inner', 5, 5, 10, { params: ith })], ['inner']);
    expect([...document.querySelectorAll('[data-testid="ith-issue"]')].map((e) => e.textContent)).toEqual([
      'ITH objects must not overlap or sit inside one another. Move them apart.',
    ]);
  });

  it('warns when a satin sewn between two edges is wider than its longest stitch', () => {
    const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
    const ring = (r: number) => ({
      closed: true,
      anchors: Array.from({ length: 48 }, (_, i) => corner(r * Math.cos((i * Math.PI) / 24), r * Math.sin((i * Math.PI) / 24))),
    });
    const satin = (id: string, inner: number, extra: object = {}) =>
      square(id, 0, 0, 10, {
        path: { subpaths: [ring(20), ring(inner)] },
        params: { mode: 'satin', widthMm: 3, spacingMm: 0.4, ...extra } as DesignObject['params'],
      });
    const band = () => document.querySelector('[data-testid="satin-band"]')?.textContent ?? null;
    // A 10 mm column over the 8 mm longest satin stitch; the object's own 12 mm; a 5 mm column.
    showWith([satin('w', 10), satin('own', 10, { maxStitchLenMm: 12 }), satin('n', 15)], ['w']);
    expect(band()).toBe('The band is wider than the longest satin stitch in places.');
    for (const id of ['own', 'n']) {
      unmount(mounted!);
      projectStore().setSelection([id]);
      mounted = mount(PropertiesPanel, { target: document.body, props: {} });
      flushSync();
      expect([id, band()]).toEqual([id, null]);
    }
  });
});
