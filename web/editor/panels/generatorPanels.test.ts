import { beforeAll, describe, expect, it } from 'vitest';
import { get, writable } from 'svelte/store';
import type { DesignObject, PatternGenerator, Project, ShapeGenerator } from '../../document/model';
import type { AppliqueParams } from '../../document/model/params';
import { installDerivedRules, resetDerivedRules } from '../../document/derivedRules';
import { FontTextError } from '../../document/text/textGenerators';
import { line, object, projectWith, rectPath, square, testSettings, useTestEngine } from '../../document/testing/fixtures';
import { createProjectStore, type ProjectStore } from '../../stores/project/projectStore';
import { viewState } from '../view/viewState';
import { armPick, armedPick, watchPicks } from './canvasPicks';
import { patternEdit, patternFields, shapeFieldValue, shapeFields, shapeParamsWith } from './generatorFields';
import { derivedGuide, guideWarning } from './fillGuideRows';
import { joinedTrail, patchBundling } from './panelValues';
import { stitchRuns } from '../../engine/plan';

beforeAll(useTestEngine);

const shape = (kind: string, params: Record<string, number> = {}): ShapeGenerator => ({
  kind: 'shape',
  shape: kind,
  box: { x: 0, y: 0, w: 30, h: 20 },
  params,
  colorId: 'c',
  name: kind,
  stitch: { mode: 'none' },
});

describe('the shape generator panel', () => {
  it.each([
    ['rect', []],
    [
      'star',
      [
        ['points', 3, 24, ''],
        ['inner', 5, 95, '%'],
      ],
    ],
    ['bubble', [['thickness', 5, 50, '%']]],
    ['cross', [['thickness', 5, 90, '%']]],
    ['pie', [['sweep', 1, 359, '°']]],
    [
      'drop',
      [
        ['curve', 0, 100, '%'],
        ['tipPosition', 5, 95, '%'],
        ['bend', -100, 100, '%'],
      ],
    ],
  ] as const)('lists the parameters of a %s with the model limits', (kind, expected) => {
    expect(shapeFields(shape(kind)).map((f) => [f.key, f.min, f.max, f.unit])).toEqual(expected);
  });

  it('gives the trapezoid the angle range its box allows', () => {
    const [left] = shapeFields(shape('trapezoid'));
    expect([left!.key, left!.max, left!.hint]).toEqual(['leftAngle', 90, 'shape.trapezoidHint']);
    expect(left!.min).toBeGreaterThan(1);
    expect(left!.min).toBeLessThan(70);
  });

  it('shows fractions as percent, the default when unset, and stores whole point counts', () => {
    const star = shape('star', { points: 7 });
    const [points, inner] = shapeFields(star);
    expect([shapeFieldValue(star, points!), shapeFieldValue(star, inner!)]).toEqual([7, 45]);
    expect(shapeParamsWith(star, inner!, 40)).toEqual({ points: 7, inner: 0.4 });
    expect(shapeParamsWith(star, points!, 5.4)).toEqual({ points: 5 });
  });
});

describe('the pattern generator panel', () => {
  const base: PatternGenerator = {
    kind: 'pattern',
    motif: { subpaths: [] },
    motifSizeMm: 10,
    count: 6,
    rotate: true,
    cornerFill: false,
    colorId: 'c',
    params: { mode: 'none' },
  };
  const radial = { ...base, radial: { pivot: { x: 1, y: 2 }, baseSizeMm: 10, direction: 1 as const } };

  it('shows the centre for a radial pattern and the offset and turns for a path pattern', () => {
    expect(patternFields(radial).map((f) => f.key)).toEqual(['count', 'motifSizeMm', 'pivotX', 'pivotY']);
    expect(patternFields({ ...base, pathId: 'p' }).map((f) => [f.key, f.min, f.max, f.step])).toEqual([
      ['count', 1, 500, 1],
      ['motifSizeMm', 0.5, 200, 0.1],
      ['pathOffsetMm', -50, 50, 0.1],
      ['pitchDeg', -180, 180, 15],
      ['rotateStepDeg', -180, 180, 15],
    ]);
  });

  it('moves the radial centre on one axis and keeps counts whole', () => {
    expect(patternEdit(radial, 'pivotY', 7)).toEqual({ radial: { ...radial.radial, pivot: { x: 1, y: 7 } } });
    expect(patternEdit(radial, 'count', 6.6)).toEqual({ count: 7 });
  });
});

describe('the patch panel', () => {
  const patch = (id: string, fields = {}) => square(id, 0, 0, 10, { params: { mode: 'applique', isPatch: true } as unknown as AppliqueParams, ...fields });

  it.each<[string, DesignObject[], boolean, ReturnType<typeof patchBundling>, Partial<Project>?]>([
    ['no patches', [], false, { count: 0, bundled: false, blocked: 'patch.blockedSingle' }],
    ['one patch', [patch('a')], false, { count: 1, bundled: false, blocked: 'patch.blockedSingle' }],
    ['two patches, one hidden', [patch('a'), patch('b', { visible: false })], false, { count: 1, bundled: false, blocked: 'patch.blockedSingle' }],
    ['two patches', [patch('a'), patch('b')], false, { count: 2, bundled: true, blocked: null }],
    ['two patches, multi-hoop on, fitting the hoop', [patch('a'), patch('b')], true, { count: 2, bundled: true, blocked: null }],
    [
      'two patches re-hooped: wider than the hoop',
      [patch('a'), patch('b', { path: rectPath(500, 0, 10, 10) })],
      true,
      { count: 2, bundled: false, blocked: 'patch.blockedRehooping' },
    ],
    [
      'two patches, manual frames placed',
      [patch('a'), patch('b')],
      true,
      { count: 2, bundled: false, blocked: 'patch.blockedRehooping' },
      { multiHoopMode: 'manual', manualHoops: [{ x: 0, y: 0, w: 100, h: 100 }] },
    ],
  ])('%s', (_name, objects, multiHoop, expected, fields = {}) => {
    expect(patchBundling(projectWith(objects, { bundlePatches: true, ...fields }), multiHoop)).toEqual(expected);
  });
});

describe('the fill guide rows', () => {
  const fill = object('fill', rectPath(0, 0, 60, 12));
  it.each([
    [
      'a straight line across',
      line('g', [
        { x: 2, y: 6 },
        { x: 58, y: 6 },
      ]),
      null,
    ],
    [
      'a line with a corner',
      line('g', [
        { x: 2, y: 2 },
        { x: 30, y: 10 },
        { x: 58, y: 2 },
      ]),
      'fillGuide.errCorner',
    ],
    ['a closed ring', object('g', rectPath(5, 2, 10, 5)), 'fillGuide.errClosed'],
  ])('warns about %s', (_name, guide, key) => expect(guideWarning(fill, guide)?.key ?? null).toBe(key));

  it('derives a guide object of mode none from the centre line, or names the refusal', () => {
    const centre = Array.from({ length: 31 }, (_, i) => ({ x: 2 + i * 1.8, y: 6 }));
    installDerivedRules({ centerLines: () => [{ points: centre, meanWidthMm: 10 }] });
    const made = derivedGuide(fill, 'Direction of fill', 'new');
    expect('object' in made && [made.object.id, made.object.name, made.object.params.mode, made.object.path.subpaths[0]!.closed]).toEqual([
      'new',
      'Direction of fill',
      'none',
      false,
    ]);
    resetDerivedRules();
    expect(derivedGuide(fill, 'x', 'y')).toEqual({ refusal: 'fillGuide.refuse.round' });
  });
});

describe('the joined symmetry trail', () => {
  it('numbers a joined member among its link and nothing else', () => {
    const member = (id: string, linkId: string) => square(id, 0, 0, 10, { symmetry: { linkId, sourceId: 's', variant: 0 } });
    const [a, b, c] = [member('a', 'j'), square('plain', 0, 0), member('c', 'j')];
    const project = projectWith([a, b, c, member('m', 'mirror')], {
      symmetryLinks: { j: { id: 'j', axisId: 'x', sourceIds: ['s'], joined: {} as never }, mirror: { id: 'mirror', axisId: 'x', sourceIds: ['s'] } },
    });
    expect([joinedTrail(project, c), joinedTrail(project, b), joinedTrail(project, project.objects[3]!)]).toEqual([{ number: 2, count: 2 }, null, null]);
  });
});

describe('the canvas picks', () => {
  function storeWith(): ProjectStore {
    const store = createProjectStore({ settings: () => testSettings, stitchTabCount: () => 0 });
    store.openProjectInNewTab(
      projectWith([
        square('fill', 0, 0, 20),
        line('guide', [
          { x: 0, y: 5 },
          { x: 20, y: 15 },
        ]),
      ]),
    );
    store.closeTab(store.get().tabs[0]!);
    store.setSelection(['fill']);
    return store;
  }

  const keys = new EventTarget();
  it('binds the next other object picked as the fill guide and keeps the fill selected', () => {
    const store = storeWith();
    const stop = watchPicks(store, keys);
    armPick({ kind: 'fillGuide', tabId: store.get().activeTabId, fillId: 'fill' });
    store.setSelection(['fill']);
    expect(armedPick()?.kind).toBe('fillGuide');
    store.setSelection(['guide']);
    const fill = store.get().project.objects[0]!;
    expect([armedPick(), store.get().selection, (fill.params as { guidePathId?: string }).guidePathId]).toEqual([null, ['fill'], 'guide']);
    stop();
  });

  it.each([
    ['Escape', (_s: ProjectStore) => keys.dispatchEvent(Object.assign(new Event('keydown'), { key: 'Escape' }))],
    ['another tab', (s: ProjectStore) => s.newTab()],
  ])('%s ends a pick without binding', (_name, end) => {
    const store = storeWith();
    const stop = watchPicks(store, keys);
    armPick({ kind: 'fillGuide', tabId: store.get().activeTabId, fillId: 'fill' });
    end(store);
    expect([armedPick(), get(viewState).pendingFillGuide]).toEqual([null, null]);
    expect((store.get().project.objects[0]?.params as { guidePathId?: string } | undefined)?.guidePathId).toBeUndefined();
    stop();
  });
});

// Binding a text to a path too short for it threw out of the click that picked the path.
describe('a text bound to the picked path that cannot carry it', () => {
  it.each([
    { name: 'a path shorter than the text', error: new FontTextError('fonts.pathShort'), key: 'fonts.pathShort' },
    { name: 'a path without length', error: new FontTextError('fonts.pathUnavailable'), key: 'fonts.pathUnavailable' },
    { name: 'a stitch font kept at its size', error: new FontTextError('fonts.originalSize'), key: 'fonts.originalSizeError' },
    { name: 'any other refusal', error: new Error('Stitch text glyph limit'), key: 'fonts.originalSizeError' },
  ])('$name: says $key and ends the pick', ({ error, key }) => {
    const state = writable({ project: projectWith([square('text', 0, 0), square('path', 20, 0)]), selection: ['text'], activeTabId: 't' });
    const store = {
      subscribe: state.subscribe,
      get: () => get(state),
      editGenerator: () => {
        throw error;
      },
    } as unknown as ProjectStore;
    const shown: string[] = [];
    const stop = watchPicks(store, new EventTarget(), (k) => shown.push(k));
    armPick({ kind: 'pathBind', tabId: 't', genId: 'g' });
    expect(() => state.update((st) => ({ ...st, selection: ['path'] }))).not.toThrow();
    expect([shown, armedPick()]).toEqual([[key], null]);
    stop();
  });
});

describe('the quilt pattern pictures', () => {
  it('draws the stitch runs, broken at jumps and trims', () => {
    const s = (cmd: string, x: number) => ({ cmd, x, y: 0 }) as never;
    const runs = stitchRuns({ stitches: [s('stitch', 0), s('stitch', 1), s('jump', 5), s('stitch', 5), s('stitch', 6), s('trim', 6), s('stitch', 9)] });
    expect(runs.map((r) => r.map((p) => p.x))).toEqual([
      [0, 1],
      [5, 6],
    ]);
  });
});
