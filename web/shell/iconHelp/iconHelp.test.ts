// The icon help's label layout from target boxes.
import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { viewState } from '../../editor/view/viewState';
import { iconHelp, installIconHelpShot } from './iconHelp';
import { arrowPath, layoutPage, PAGES, type Box, type Label } from './iconHelpLayout';

const limits = { top: 60, bottom: 860, left: 60, right: 1380 };
const column = (keys: readonly string[], pitch: number, x = 10): Map<string, Box> => new Map(keys.map((k, i) => [k, { x, y: 100 + i * pitch, w: 36, h: 36 }]));
const tools = PAGES[0]!;

describe('layoutPage', () => {
  it('shows nothing for a page whose buttons are all hidden', () => {
    expect(layoutPage(tools, new Map(), limits)).toEqual([]);
  });

  it('uses two columns for many close targets on a wide free area, each label keeping 8 pixels to the next', () => {
    const labels = layoutPage(tools, column(tools.keys, 40), limits);
    expect(labels.map((l) => l.column)).toEqual(tools.keys.map((_, i) => i % 2));
    expect(labels[0]!.x).toBe(10 + 36 + 52);
    const first = labels.filter((l) => l.column === 0);
    for (let i = 1; i < first.length; i++) expect(first[i]!.y).toBeGreaterThanOrEqual(first[i - 1]!.y + first[i - 1]!.height + 8);
    expect(first.at(-1)!.y + first.at(-1)!.height).toBeLessThanOrEqual(limits.bottom);
  });

  it('keeps one column with room for the text when targets are far apart, and never two on a spread page', () => {
    const wide = layoutPage(tools, column(tools.keys.slice(0, 3), 120), limits);
    expect(wide.map((l) => [l.column, l.lines])).toEqual([
      [0, 3],
      [0, 3],
      [0, 3],
    ]);
    const objects = PAGES[3]!;
    const spread = layoutPage(objects, new Map(objects.keys.map((k, i) => [k, { x: 900 + i * 30, y: 500, w: 24, h: 24 }])), limits);
    expect(spread.every((l) => l.column === 0)).toBe(true);
    expect(spread.map((l) => l.key)).toEqual([...objects.keys].reverse());
  });
});

describe('arrowPath', () => {
  const page = (id: string) => PAGES.find((p) => p.id === id)!;
  const label = (extra: Partial<Label>): Label => ({
    key: 'k',
    target: { x: 500, y: 300, w: 20, h: 20 },
    x: 100,
    y: 100,
    width: 200,
    height: 19,
    lines: 0,
    column: 0,
    ...extra,
  });
  it.each([
    ['a first-column label curves to 8 pixels beside the target', 'view', label({}), 'M 306 110 C 366 110 432 310 492 310'],
    [
      'a second-column label first runs to 10 pixels past the first column',
      'view',
      label({ column: 1, target: { x: 800, y: 300, w: 20, h: 20 } }),
      'M 306 110 L 544 110 C 604 110 732 310 792 310',
    ],
    [
      'a label of the right side leaves its left edge',
      'tools',
      label({ x: 600, target: { x: 500, y: 100, w: 20, h: 20 } }),
      'M 594 110 C 567.6 110 554.4 110 528 110',
    ],
    [
      'an attached-above label runs level, turns with radius 10 and ends 9 pixels above the target',
      'objects',
      label({}),
      'M 306 110 L 500 110 Q 510 110 510 120 L 510 291',
    ],
    ['the turn is no wider than the drop', 'objects', label({ target: { x: 500, y: 115, w: 20, h: 20 } }), 'M 306 110 L 510 110 Q 510 110 510 110 L 510 106'],
  ])('%s', (_, id, l, path) => expect(arrowPath(page(id), l)).toBe(path));
});

describe('the icon help store', () => {
  it('docks a floating objects panel while open and floats it again where it was', () => {
    viewState.setPanelFloating('objects', true, { x: 40, y: 50 });
    iconHelp.toggle('project');
    expect(get(iconHelp).open).toBe(true);
    expect(get(viewState).floatingPanels.objects).toBeUndefined();
    iconHelp.toggle('project');
    expect(get(iconHelp).open).toBe(false);
    expect(get(viewState).floatingPanels.objects).toEqual({ x: 40, y: 50 });
    viewState.setPanelFloating('objects', false);
  });

  it('offers the picture mode only with "iconhelp" in the address, opening the asked page', () => {
    const plain: { location: { search: string }; __iconHelpShot?: (page: number) => void } = { location: { search: '' } };
    installIconHelpShot(plain as never);
    expect(plain.__iconHelpShot).toBeUndefined();
    const shooting: typeof plain = { location: { search: '?iconhelp' } };
    const remove = installIconHelpShot(shooting as never);
    shooting.__iconHelpShot!(2);
    expect(get(iconHelp)).toMatchObject({ open: true, page: 2, picture: true });
    iconHelp.close();
    remove();
    expect(shooting.__iconHelpShot).toBeUndefined();
  });

  it('opens nothing for the stitch editor', () => {
    iconHelp.toggle('stitch');
    expect(get(iconHelp).open).toBe(false);
  });
});

describe('the icon help pages', () => {
  // A view key no canvas button carries is never labelled: the help cannot find its target.
  const canvasSources = Object.values(
    import.meta.glob(['../../editor/canvas/*.svelte', '../../editor/tools/**/*.svelte'], { query: '?raw', import: 'default', eager: true }) as Record<
      string,
      string
    >,
  ).join('\n');
  it('finds a canvas button for every key of the view page', () => {
    const view = PAGES.find((p) => p.id === 'view')!;
    expect(view.keys.filter((k) => !canvasSources.includes(`data-help="${k}"`))).toEqual([]);
  });
});
