import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { FILL, ids, line, projectWith, rectPath, square, testSettings, useTestEngine } from '../../document/testing/fixtures';
import type { DesignObject, Project } from '../../document/model';
import { installDerivedRules, resetDerivedRules } from '../../document/derivedRules';
import { createProjectStore, clickSelection, expandToGroups, type ProjectStore } from './projectStore';

beforeAll(useTestEngine);

let stitchTabs = 0;
const make = () => createProjectStore({ settings: () => testSettings, stitchTabCount: () => stitchTabs });

/** A store whose live tab holds the objects, clean, with an empty history. */
function storeWith(objects: DesignObject[], fields: Partial<Project> = {}): ProjectStore {
  const store = make();
  store.openProjectInNewTab(projectWith(objects, fields));
  const start = store.get().tabs[0]!;
  store.closeTab(start);
  return store;
}

/** Counts notifications after subscribing. */
function watch(store: ProjectStore) {
  let calls = -1;
  store.subscribe(() => calls++);
  return () => calls;
}

beforeEach(() => {
  stitchTabs = 0;
});

describe('commits, undo and the dirty rule', () => {
  const two = () => [square('a', 0, 0), square('b', 20, 0, 10, { groupId: 'g' }), square('c', 40, 0, 10, { groupId: 'g' })];

  // Each action: what it changes, checked after exactly one undo step.
  it.each<[string, (s: ProjectStore) => void, (p: Project) => unknown, unknown]>([
    ['translateSelection', (s) => s.translateSelection(5, 0), (p) => p.objects[0]!.path.subpaths[0]!.anchors[0]!.p.x, 5],
    ['rotateSelection', (s) => s.rotateSelection(30, { x: 0, y: 0 }), (p) => (p.objects[0]!.params as typeof FILL).angleDeg, 15],
    ['updateObject', (s) => s.updateObject('a', { name: 'Leaf' }), (p) => p.objects[0]!.name, 'Leaf'],
    ['updateParams', (s) => s.updateParams('a', { ...FILL, spacingMm: 0.3 }), (p) => (p.objects[0]!.params as typeof FILL).spacingMm, 0.3],
    ['removeObjects', (s) => s.removeObjects(['a']), ids, ['b', 'c']],
    ['duplicateSelection', (s) => s.duplicateSelection(), (p) => p.objects.length, 4],
    ['groupSelection', (s) => s.groupSelection(), (p) => typeof p.objects[0]!.groupId, 'string'],
    ['bringToFront', (s) => s.bringToFront(), ids, ['b', 'c', 'a']],
    ['reorderObject', (s) => s.reorderObject('a', 9.6), ids, ['b', 'c', 'a']],
    ['setDesignName', (s) => s.setDesignName('Rose'), (p) => p.designName, 'Rose'],
    ['setHoop', (s) => s.setHoop({ name: 'Big', widthMm: 200, heightMm: 300 }), (p) => p.hoop.name, 'Big'],
    ['addManualHoop', (s) => s.addManualHoop({ x: 0, y: 0, w: 10, h: 10 }), (p) => p.manualHoops?.length, 1],
    ['setMultiHoopMode', (s) => s.setMultiHoopMode('manual'), (p) => p.multiHoopMode, 'manual'],
    ['setPositionCompensation', (s) => s.setPositionCompensation({ enabled: true }), (p) => p.positionCompensation?.enabled, true],
    ['renameGroup', (s) => s.renameGroup('g', '  Petals '), (p) => p.groupNames?.g, 'Petals'],
    ['reverseSelection', (s) => s.reverseSelection(), (p) => p.objects[0]!.startLocked, true],
  ])('%s changes the project in one undo step, and undo makes the tab clean again', (_name, act, read, expected) => {
    const store = storeWith(two());
    store.setSelection(['a']);
    const saved = store.get().project;
    act(store);
    expect(read(store.get().project)).toEqual(expected);
    expect(store.get().past).toEqual([saved]);
    expect(store.isDirty()).toBe(true);
    expect(store.get().project.objects.filter((o) => o.id === 'c')[0] ?? null).toBe(saved.objects.find((o) => o.id === 'c') ?? null);
    store.undo();
    expect(store.get().project).toBe(saved);
    expect(store.isDirty()).toBe(false);
    store.redo();
    expect(read(store.get().project)).toEqual(expected);
  });

  it.each<[string, (s: ProjectStore) => void]>([
    ['an unknown id', (s) => s.updateObject('nope', { name: 'x' })],
    ['a value already set', (s) => s.updateObject('a', { name: 'a' })],
    ['a zero move', (s) => s.translateSelection(0, 0)],
    ['a non-finite pivot', (s) => s.createRadialPattern(['a'], { x: NaN, y: 0 })],
    ['an order that is no permutation', (s) => s.applyObjectOrder(['a', 'a', 'b'])],
    ['a linear repeat of one cell', (s) => s.duplicateSelectionLinear({ countX: 1, countY: 1, gapX: 0, gapY: 0 })],
    ['removing the colour in use', (s) => s.removeColor(testSettings.defaultPalette[0]!.id)],
  ])('%s leaves the state untouched and notifies nobody', (_name, act) => {
    const store = storeWith(two());
    store.setSelection(['a']);
    const before = store.get();
    const calls = watch(store);
    act(store);
    expect(store.get()).toBe(before);
    expect(calls()).toBe(0);
  });

  it('selection and tool changes notify once and add no undo step', () => {
    const store = storeWith(two());
    const calls = watch(store);
    store.setSelection(['c', 'x', 'c', 'a']);
    store.setTool('satin');
    store.selectSameColor();
    expect(store.get().selection).toEqual(['a', 'b', 'c']);
    expect(store.get().activeTool).toBe('satin');
    expect(store.canUndo()).toBe(false);
    expect(calls()).toBe(3);
  });

  it('keeps 100 undo steps; the 101st commit drops the oldest', () => {
    const store = storeWith([square('a', 0, 0)]);
    const first = store.get().project;
    for (let i = 1; i <= 101; i++) store.setDesignName(`n${i}`);
    expect(store.get().past).toHaveLength(100);
    expect(store.get().past[0]).not.toBe(first);
    for (let i = 0; i < 100; i++) store.undo();
    expect(store.get().project.designName).toBe('n1');
    expect(store.canUndo()).toBe(false);
  });

  it('a new edit after undo empties the redo list; undo keeps only selected ids that exist', () => {
    const store = storeWith([square('a', 0, 0)]);
    store.setSelection(['a']);
    store.duplicateSelection();
    const copy = store.get().selection[0]!;
    store.setSelection(['a', copy]);
    store.undo();
    expect(store.get().selection).toEqual(['a']);
    expect(store.canRedo()).toBe(true);
    store.setDesignName('other');
    expect(store.canRedo()).toBe(false);
  });

  it('refusals set their key and nothing else; the next commit clears it', () => {
    const store = storeWith([square('a', 0, 0)], {
      symmetryAxes: { x: { id: 'x', name: 'X', center: { x: 0, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false } },
    });
    const project = store.get().project;
    store.addSymmetryAxis('second');
    expect(store.get().symmetryError).toBe('symmetry.singleAxis');
    expect(store.get().project).toBe(project);
    store.setDesignName('ok');
    expect(store.get().symmetryError).toBeNull();
  });

  it('a symmetry rule that refuses inside the commit sets its key and keeps the project', () => {
    installDerivedRules({
      reflowSymmetry: () => {
        throw Object.assign(new Error('too many copies'), { key: 'symmetry.tooLarge' });
      },
    });
    try {
      const store = storeWith([square('a', 0, 0)]);
      const project = store.get().project;
      store.updateObject('a', { name: 'b' });
      expect(store.get().symmetryError).toBe('symmetry.tooLarge');
      expect(store.get().project).toBe(project);
      expect(store.canUndo()).toBe(false);
    } finally {
      resetDerivedRules();
    }
  });

  it('cutting one half of a mirrored pair is refused: nothing is copied or removed', () => {
    const ref = (variant: number) => ({ linkId: 'L', sourceId: 'a', variant });
    const store = storeWith([square('a', 0, 0, 10, { symmetry: ref(0) }), square('b', -10, 0, 10, { symmetry: ref(1) })], {
      symmetryLinks: { L: { id: 'L', axisId: 'x', sourceIds: ['a'] } },
    });
    store.setSelection(['a']);
    store.cutSelection();
    expect(store.get().symmetryError).toBe('symmetry.dissolveFirst');
    expect(store.get().clipboard).toBeNull();
    expect(store.get().project.objects).toHaveLength(2);
  });

  it('removing a gradient partner alone strips the gradient from its primary; removing the primary removes the partner', () => {
    const primary = square('p', 0, 0, 10, { params: { ...FILL, gradient: { colorId: 'x', position: 0, width: 1 } } });
    const store = storeWith([primary]);
    store.setDesignName('partnered');
    expect(ids(store.get().project)).toEqual(['p', 'p~verlauf2']);
    store.removeObjects(['p~verlauf2']);
    expect(ids(store.get().project)).toEqual(['p']);
    expect((store.get().project.objects[0]!.params as typeof FILL).gradient).toBeUndefined();
    store.undo();
    store.removeObjects(['p']);
    expect(ids(store.get().project)).toEqual([]);
  });

  it('setObjectPath detaches the object from its generator; stitch-font objects are left alone', () => {
    const store = storeWith([square('s', 0, 0, 10, { genId: 'G' }), square('g', 20, 0, 10, { stitchSource: {} as never, params: { mode: 'manual' } })], {
      generators: { G: { kind: 'shape' } as never },
    });
    store.setObjectPath('s', rectPath(0, 0, 5, 5));
    expect(store.get().project.objects[0]!.genId).toBeUndefined();
    const before = store.get();
    store.setObjectPath('g', rectPath(0, 0, 5, 5));
    expect(store.get()).toBe(before);
  });

  it('refuses without a message an edit that strips a stitch-font object or breaks its pose', () => {
    installDerivedRules({
      stitchTextPose: (o) => {
        if (o.path.subpaths.length !== 1) throw new Error('stitch text pose');
      },
    });
    try {
      const store = storeWith([square('g', 0, 0, 10, { stitchSource: {} as never, params: { mode: 'manual' } })]);
      const before = store.get();
      store.updateObject('g', { params: FILL });
      store.updateObject('g', { path: { subpaths: [] } });
      expect(store.get()).toBe(before);
      store.updateObject('g', { path: rectPath(1, 0, 10, 10) });
      expect(store.canUndo()).toBe(true);
    } finally {
      resetDerivedRules();
    }
  });

  it('throws the palette and compensation errors to the caller and keeps the state', () => {
    const store = storeWith([square('a', 0, 0)]);
    const before = store.get();
    expect(() => store.applyThreadPalette([])).toThrow('invalid palette ids');
    expect(() => store.setPositionCompensation({ rangeMm: -1 })).toThrow('position.error.settings');
    expect(store.get()).toBe(before);
  });

  it('commits are frozen: a mutation of a shared record fails', () => {
    const store = storeWith([square('a', 0, 0)]);
    store.setDesignName('x');
    expect(() => ((store.get().project.objects as DesignObject[])[0] = square('z', 0, 0))).toThrow(TypeError);
  });
});

describe('tabs and sessions', () => {
  it('starts with one clean tab holding a new design from the settings', () => {
    const store = make();
    const s = store.get();
    expect(s.tabs).toEqual([s.activeTabId]);
    expect(s.activeTabId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(s.project.designName).toBe('Neues Design');
    expect(s.project.hoop).toEqual(testSettings.defaultHoop);
    expect(store.isDirty()).toBe(false);
  });

  it('a background tab sleeps with its history and selection and wakes as it was', () => {
    const store = make();
    const first = store.get().activeTabId;
    store.addObjects([square('a', 0, 0)]);
    store.openProjectInNewTab(projectWith([square('b', 0, 0)]), '/d/b.kiv');
    const second = store.get().activeTabId;
    expect(store.get().fitRequest).toBe(1);
    expect(store.tabInfo()).toEqual([
      { id: first, name: 'Neues Design', dirty: true },
      { id: second, name: 'Neues Design', dirty: false },
    ]);
    expect(store.anyDirty()).toBe(true);
    expect(store.isDirty()).toBe(false);
    store.switchTab(first);
    expect(store.get().selection).toEqual(['a']);
    expect(store.canUndo()).toBe(true);
    expect(store.get().filePath).toBeNull();
    expect(Object.keys(store.get().sessions)).toEqual([second]);
    expect(store.tabIdForPath('/d/b.kiv')).toBe(second);
  });

  it('closing the active middle tab activates its right neighbour; the last, the new last', () => {
    const store = make();
    store.newTab();
    store.newTab();
    const [a, b, c] = store.get().tabs;
    store.switchTab(b!);
    store.closeTab(b!);
    expect(store.get().activeTabId).toBe(c);
    store.closeTab(c!);
    expect(store.get().activeTabId).toBe(a);
  });

  it('the only project tab stays unless a stitch-file tab is open; then newTab works again', () => {
    const store = make();
    const only = store.get().activeTabId;
    store.closeTab(only);
    expect(store.get().tabs).toEqual([only]);
    stitchTabs = 1;
    store.closeTab(only);
    expect(store.get().tabs).toEqual([]);
    expect(store.get().activeTabId).toBe('');
    expect(store.isDirty()).toBe(false);
    store.newTab();
    expect(store.get().tabs).toHaveLength(1);
  });

  // Deleting a file closed or reset its tab even with unsaved edits; a dirty tab now keeps them and only forgets the path.
  it('closeTabForPath keeps a dirty tab and its edits, closes a clean one and resets the only one', () => {
    const store = make();
    store.openProjectInNewTab(projectWith([]), '/d/clean.kiv');
    store.openProjectInNewTab(projectWith([]), '/d/dirty.kiv');
    const dirty = store.get().activeTabId;
    store.addObjects([square('a', 0, 0)]);
    store.closeTabForPath('/d/dirty.kiv');
    expect(store.get().activeTabId).toBe(dirty);
    expect(store.get().filePath).toBeNull();
    expect(ids(store.get().project)).toEqual(['a']);
    expect(store.isDirty()).toBe(true);
    store.closeTabForPath('/d/clean.kiv');
    expect(store.get().tabs).toHaveLength(2);

    const single = storeWith([]);
    single.setFilePath('/d/x.kiv');
    single.closeTabForPath('/d/x.kiv');
    expect(single.get().tabs).toHaveLength(1);
    expect(single.get().filePath).toBeNull();
  });

  it('matches tablet document references by scheme and id', () => {
    const store = make();
    store.setFilePath('kiv-document://abc-1/Rose.kiv');
    expect(store.tabIdForPath('kiv-document://abc-1/Renamed.kiv')).toBe(store.get().activeTabId);
    expect(store.tabIdForPath('kiv-document://abc-2/Rose.kiv')).toBeNull();
  });

  it('reorders tabs and ignores moves that change nothing', () => {
    const store = make();
    store.newTab();
    store.newTab();
    const [a, b, c] = store.get().tabs;
    store.reorderTab(c!, a!);
    expect(store.get().tabs).toEqual([c, a, b]);
    const before = store.get();
    store.reorderTab(a!, b!);
    expect(store.get()).toBe(before);
  });

  it('restoreSession replaces the pristine start tab, keeps an edited one, and drops plain paths', () => {
    const entries = [
      { id: 'r1', project: projectWith([square('a', 0, 0)]), filePath: '/home/x.kiv' },
      { id: 'r2', project: projectWith([]), filePath: 'kiv-document://d-1/y.kiv' },
    ];
    const fresh = make();
    fresh.restoreSession(entries, 'r2');
    expect(fresh.get().tabs).toEqual(['r1', 'r2']);
    expect(fresh.get().activeTabId).toBe('r2');
    expect(fresh.get().filePath).toBe('kiv-document://d-1/y.kiv');
    expect(fresh.get().sessions.r1!.filePath).toBeNull();
    expect(fresh.anyDirty()).toBe(false);

    const edited = make();
    const start = edited.get().activeTabId;
    edited.setDesignName('mine');
    edited.restoreSession(entries);
    expect(edited.get().tabs).toEqual([start, 'r1', 'r2']);
    expect(edited.get().activeTabId).toBe('r1');
  });

  it('completeSave: edits during the save stay and keep the tab dirty; a name from the file is one undo step', () => {
    const store = storeWith([square('a', 0, 0)]);
    const tab = store.get().activeTabId;
    const saved = store.get().project;
    store.setDesignName('edited meanwhile');
    store.completeSave(tab, saved, { ...saved, designName: 'Rose' }, '/d/Rose.kiv');
    expect(store.get().project.designName).toBe('edited meanwhile');
    expect(store.isDirty()).toBe(true);
    expect(store.get().filePath).toBe('/d/Rose.kiv');

    const quiet = storeWith([square('a', 0, 0)]);
    const at = quiet.get().project;
    quiet.newTab();
    const [first] = quiet.get().tabs;
    quiet.completeSave(first!, at, { ...at, designName: 'Rose' }, '/d/Rose.kiv');
    quiet.switchTab(first!);
    expect(quiet.get().project.designName).toBe('Rose');
    expect(quiet.isDirty()).toBe(false);
    quiet.undo();
    expect(quiet.get().project).toBe(at);
  });

  it('loadProject commits a deep copy, marks it saved and asks for a fit', () => {
    const store = make();
    const p = projectWith([square('a', 0, 0)]);
    store.loadProject(p);
    expect(store.get().project.objects[0]).toEqual(p.objects[0]);
    expect(store.get().project.objects[0]).not.toBe(p.objects[0]);
    expect(store.isDirty()).toBe(false);
    expect(store.canUndo()).toBe(true);
    expect(store.get().fitRequest).toBe(1);
  });
});

describe('clipboards', () => {
  it('pastes into another tab, reusing a palette entry of the same thread instead of adding one', () => {
    const thread = { manufacturer: 'M', series: 'S', code: '1001' };
    const store = storeWith([square('a', 0, 0, 10, { colorId: 't1' })], { palette: [{ id: 't1', name: 'Red', hex: '#ff0000', thread }] });
    store.setSelection(['a']);
    store.copySelection();
    expect(store.canUndo()).toBe(false);
    store.openProjectInNewTab(projectWith([], { palette: [{ id: 'own', name: 'Rot', hex: '#ee0000', thread }] }));
    store.pasteClipboard();
    const p = store.get().project;
    expect(p.palette.map((e) => e.id)).toEqual(['own']);
    expect(p.objects[0]!.colorId).toBe('own');
    expect(p.objects[0]!.id).not.toBe('a');
    expect(store.get().selection).toEqual([p.objects[0]!.id]);
    store.pasteClipboard();
    expect(new Set(ids(store.get().project)).size).toBe(2);
  });

  it('adds an unknown colour under a new id and copies the style to editable objects only', () => {
    const store = storeWith([square('a', 0, 0, 10, { colorId: 'c9' })], {
      palette: [...testSettings.defaultPalette, { id: 'c9', name: 'Teal', hex: '#008080' }],
    });
    store.setSelection(['a']);
    store.copySelection();
    store.copyStyle();
    store.newTab();
    store.pasteClipboard();
    const teal = store.get().project.palette.find((e) => e.hex === '#008080')!;
    expect(teal.id).not.toBe('c9');
    store.addObjects([square('b', 30, 0), square('l', 50, 0, 10, { locked: true })]);
    store.setSelection(['b', 'l']);
    store.pasteStyle();
    const byId = Object.fromEntries(store.get().project.objects.map((o) => [o.id, o]));
    expect(byId.b!.colorId).toBe('c9');
    expect(byId.l!.colorId).not.toBe('c9');
  });
});

describe('selection helpers', () => {
  const p = projectWith([
    square('a', 0, 0, 10, { groupId: 'g' }),
    square('b', 20, 0, 10, { groupId: 'g' }),
    square('c', 40, 0, 10, { groupId: 'h' }),
    line('d', [
      { x: 0, y: 0 },
      { x: 1, y: 1 },
    ]),
  ]);
  it.each<[string, string, boolean, string[]]>([
    ['a grouped object selects its group', 'a', false, ['a', 'b']],
    ['with Alt only the object', 'a', true, ['a']],
    ['a group of one visible member only the object', 'c', false, ['c']],
    ['an ungrouped object itself', 'd', false, ['d']],
  ])('%s', (_n, id, single, expected) => {
    expect(clickSelection({ project: p }, id, single)).toEqual(expected);
  });
  it('expands ids to their groups in list order', () => {
    expect(expandToGroups({ project: p }, ['d', 'b'])).toEqual(['a', 'b', 'd']);
  });
});
