import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { commitProject } from '../../stores/project/commitProject';
import { duplicateSelection } from '../edits/copies';
import { initialProjectState } from '../../stores/project/projectState';
import { parseProject, serializeProject } from '../files/projectDocument';
import { installDerivedRules, resetDerivedRules } from '../derivedRules';
import { checkIth, ithRules, missingMotifIds } from './ithCheck';
import { expandIthReferences, remapIthReferences, removeIthReferences } from './ithReferences';
import type { DesignObject, Path, Project } from '../model';
import type { IthParams, SatinParams } from '../model/params';
import { linePath, projectWith, rectPath, square, useTestEngine } from '../testing/fixtures';
import { transformPath, translation } from '../paths/paths';

beforeAll(useTestEngine);
afterEach(resetDerivedRules);

type Steps = { id: string; kind: string; objectIds?: string[] }[];
const ithParams = (steps: Steps, extra: Partial<IthParams> = {}): IthParams => ({
  mode: 'ith',
  kind: 'turn-flat',
  stitchLenMm: 2.5,
  passes: 2,
  frontSeamOffsetMm: 0.5,
  allowanceMm: 5,
  openings: [],
  layers: [],
  steps,
  preparedPartIds: [],
  ...extra,
});
const TWO_MOTIF_STEPS: Steps = [
  { id: 'm1', kind: 'motif' },
  { id: 'm2', kind: 'motif' },
];
const openSquare = (x: number, size: number): Path => ({ subpaths: [{ ...rectPath(x, 0, size, size).subpaths[0]!, closed: false }] });

/** An ITH outline: a square of `size` at (x, 0). */
const holder = (id: string, x: number, size: number, steps: Steps = TWO_MOTIF_STEPS, fields: Partial<DesignObject> = {}) =>
  square(id, x, 0, size, { params: ithParams(steps), ...fields });
/** A 3 mm fill square at (x, 2). */
const motif = (id: string, x: number, fields: Partial<DesignObject> = {}) => square(id, x, 2, 3, fields);

const stepIds = (p: Project, id: string) => ((p.objects.find((o) => o.id === id)!.params as IthParams).steps as Steps).map((s) => s.objectIds ?? []);
const issuesOf = (p: Project) => checkIth(p).issues.map((i) => [i.objectId, i.messageKey]);

const lonePoint = (x: number, y: number) => ({ closed: false, anchors: [{ p: { x, y }, hIn: null, hOut: null, smooth: false }] });

describe('the regions motifs are measured by', () => {
  it('measures a centreline satin by its width and a stitch-font glyph without its frame markers', () => {
    const satin: SatinParams = { mode: 'satin', widthMm: 4, spacingMm: 0.4, underlay: 'none' };
    const nearEdge = square('s', 0, 0, 1, { path: linePath({ x: 2, y: 9 }, { x: 8, y: 9 }), params: satin });
    expect(issuesOf(projectWith([holder('i', 0, 10), nearEdge]))).toEqual([['s', 'ith.error.motifOutside']]);
    const glyph = square('g', 0, 0, 1, {
      path: { subpaths: [...linePath({ x: 2, y: 2 }, { x: 4, y: 4 }).subpaths, lonePoint(20, 20), lonePoint(21, 20), lonePoint(20, 21)] },
      stitchSource: { frameSubpath: 1 } as DesignObject['stitchSource'],
    });
    const owned = checkIth(projectWith([holder('i', 0, 10), glyph]));
    expect([owned.issues, owned.owners.get('g')]).toEqual([[], 'i']);
  });
});

describe('checkIth', () => {
  it('gives a motif inside one outline to it and keeps the step that already lists it', () => {
    const listed: Steps = [
      { id: 'm1', kind: 'motif' },
      { id: 'm2', kind: 'motif', objectIds: ['b', 'gone'] },
    ];
    const p = projectWith([holder('i', 0, 10, listed), motif('a', 1), motif('b', 5), motif('far', 40)]);
    const { project: checked, owners, issues } = checkIth(p);
    expect(issues).toEqual([]);
    expect([...owners]).toEqual([
      ['a', 'i'],
      ['b', 'i'],
    ]);
    expect(stepIds(checked, 'i')).toEqual([['a'], ['b']]);
    expect(checkIth(checked).project).toBe(checked);
    expect(checkIth(p).project).toBe(checked);
    expect(checkIth({ ...p, designName: 'other' }).project.objects).toBe(checked.objects);
  });

  it('keeps a moved motif in its step within the outline, moves it to another outline, and drops it outside all', () => {
    const start = projectWith([holder('i', 0, 10), holder('j', 20, 10), motif('a', 1)]);
    const inSecond = checkIth({
      ...start,
      objects: start.objects.map((o) =>
        o.id === 'i'
          ? {
              ...o,
              params: ithParams([
                { id: 'm1', kind: 'motif' },
                { id: 'm2', kind: 'motif', objectIds: ['a'] },
              ]),
            }
          : o,
      ),
    }).project;
    const move = (p: Project, dx: number) => ({
      ...p,
      objects: p.objects.map((o) => (o.id === 'a' ? { ...o, path: transformPath(o.path, translation(dx, 0)) } : o)),
    });
    const within = checkIth(move(inSecond, 4)).project;
    expect(stepIds(within, 'i')).toEqual([[], ['a']]);
    const across = checkIth(move(within, 20));
    expect([stepIds(across.project, 'i'), stepIds(across.project, 'j'), across.owners.get('a')]).toEqual([[[], []], [['a'], []], 'j']);
    const outside = checkIth(move(across.project, 40));
    expect([stepIds(outside.project, 'j'), outside.owners.size, outside.issues]).toEqual([[[], []], 0, []]);
  });

  it.each([
    {
      name: 'an open outline is reported and owns nothing',
      objects: [holder('open', 0, 10, TWO_MOTIF_STEPS, { path: openSquare(0, 10) }), motif('a', 1)],
      issues: [['open', 'ith.error.closed']],
      owners: 0,
    },
    {
      name: 'a hidden open outline is not reported',
      objects: [holder('open', 0, 10, TWO_MOTIF_STEPS, { path: openSquare(0, 10), visible: false }), motif('a', 1)],
      issues: [],
      owners: 0,
    },
    {
      name: 'nested outlines overlap, and the motif inside both belongs to none',
      objects: [holder('outer', 0, 20), holder('inner', 0.5, 10), motif('a', 1)],
      issues: [
        ['outer', 'ith.error.overlap'],
        ['inner', 'ith.error.overlap'],
      ],
      owners: 0,
    },
    {
      name: 'a group half outside: each visible member is reported, nothing assigned',
      objects: [holder('i', 0, 10), motif('a', 1, { groupId: 'g' }), motif('b', 8, { groupId: 'g' }), motif('c', 8, { groupId: 'g', visible: false })],
      issues: [
        ['a', 'ith.error.motifOutside'],
        ['b', 'ith.error.motifOutside'],
      ],
      owners: 0,
    },
    {
      name: 'a hidden member does not hold its group out',
      objects: [holder('i', 0, 10), motif('a', 1, { groupId: 'g' }), motif('b', 30, { groupId: 'g', visible: false })],
      issues: [],
      owners: 2,
    },
    {
      name: 'an owner without a motif step needs a workflow',
      objects: [holder('i', 0, 10, [{ id: 's', kind: 'action' }]), motif('a', 1)],
      issues: [['i', 'ith.error.workflow']],
      owners: 0,
    },
    {
      name: 'a gradient partner follows its primary; registration marks and "none" objects are no motifs',
      objects: [
        holder('i', 0, 10),
        motif('a', 1),
        motif('a~verlauf2', 1, {
          genId: 'a',
          params: {
            mode: 'fill',
            angleDeg: 0,
            spacingMm: 0.4,
            maxStitchLenMm: 4,
            pullCompMm: 0,
            underlay: 'none',
            gradient: { colorId: 'c', position: 0.5, width: 0.2, part: 2 },
          } as DesignObject['params'],
        }),
        motif('mark', 8, { registration: true }),
        motif('plain', 8, { params: { mode: 'none' } }),
      ],
      issues: [],
      owners: 2,
    },
    { name: 'a motif without an in-the-hoop object has no issue', objects: [motif('a', 1)], issues: [], owners: 0 },
  ])('$name', ({ objects, issues, owners }) => {
    const result = checkIth(projectWith(objects));
    expect(result.issues.map((i) => [i.objectId, i.messageKey])).toEqual(issues);
    expect(result.owners.size).toBe(owners);
  });
});

describe('ITH references', () => {
  it('points a copy at the copied motif and drops references to what was not copied', () => {
    const params = ithParams([{ id: 'm', kind: 'motif', objectIds: ['a', 'b'] }], {
      preparedPartIds: ['p'],
      attachments: [{ partId: 'p', position: { x: 0, y: 0 }, angleDeg: 0 }],
    });
    const copied = remapIthReferences(
      params,
      new Map([
        ['a', 'a2'],
        ['p', 'p2'],
      ]),
    ) as IthParams;
    expect([copied.steps, copied.preparedPartIds, copied.attachments]).toEqual([
      [{ id: 'm', kind: 'motif', objectIds: ['a2'] }],
      ['p2'],
      [{ partId: 'p2', position: { x: 0, y: 0 }, angleDeg: 0 }],
    ]);
    const fill = square('f', 0, 0).params;
    expect(remapIthReferences(fill, new Map())).toBe(fill);
  });

  it('removes the default attach step with the last prepared part, but keeps one with a note', () => {
    const attach = { id: 's', kind: 'action', action: 'attach-parts', messageKey: 'ith.action.attachParts', note: ' ' };
    const noted = { ...attach, id: 't', note: 'sew the tab first' };
    const params = ithParams([attach, noted] as Steps, { preparedPartIds: ['p'], attachments: [{ partId: 'p' }] });
    const removed = removeIthReferences(params, new Set(['p']));
    expect([removed.steps, removed.preparedPartIds, removed.attachments]).toEqual([[noted], [], []]);
    expect(removeIthReferences(params, new Set(['other']))).toBe(params);
  });

  it('names the parts of a split motif in its place, without repeats', () => {
    const p = projectWith([holder('i', 0, 10, [{ id: 'm', kind: 'motif', objectIds: ['a', 'b', 'c'] }]), motif('a', 1)]);
    const expanded = expandIthReferences(p, new Map([['b', ['b1', 'c', 'b2']]]));
    expect(stepIds(expanded, 'i')).toEqual([['a', 'b1', 'c', 'b2']]);
    expect(expandIthReferences(p, new Map([['x', ['y']]]))).toBe(p);
  });

  it('names the motif ids that no object has, each once', () => {
    const params = ithParams([
      { id: 'm', kind: 'motif', objectIds: ['a', 'x', 'x'] },
      { id: 'n', kind: 'action', objectIds: ['y'] },
      { id: 'o', kind: 'motif', objectIds: ['z'] },
    ]);
    expect(missingMotifIds(params, new Set(['a']))).toEqual(['x', 'z']);
  });
});

describe('the commit step with the in-the-hoop rules', () => {
  it('drops a deleted motif from its step and assigns a motif moved into the outline', () => {
    installDerivedRules(ithRules);
    const start = checkIth(projectWith([holder('i', 0, 10), motif('a', 1), motif('b', 30)])).project;
    let state = initialProjectState(start);
    state = commitProject(state, { ...start, objects: start.objects.filter((o) => o.id !== 'a') });
    expect(stepIds(state.project, 'i')).toEqual([[], []]);
    const moved = {
      ...state.project,
      objects: state.project.objects.map((o) => (o.id === 'b' ? { ...o, path: transformPath(o.path, translation(-25, 0)) } : o)),
    };
    state = commitProject(state, moved);
    expect(stepIds(state.project, 'i')).toEqual([['b'], []]);
    // The outline shrunk across the motif: the motif is reported and belongs to none.
    const shrunk = { ...state.project, objects: state.project.objects.map((o) => (o.id === 'i' ? { ...o, path: rectPath(0, 0, 6, 10) } : o)) };
    state = commitProject(state, shrunk);
    expect([stepIds(state.project, 'i'), issuesOf(state.project)]).toEqual([[[], []], [['b', 'ith.error.motifOutside']]]);
  });

  it('gives a copied ITH object the copy of its copied motif and none of the motifs left behind', () => {
    installDerivedRules(ithRules);
    const start = checkIth(projectWith([holder('i', 0, 10), motif('a', 1), motif('b', 5)])).project;
    const copied = duplicateSelection(start, ['i', 'a'], 20, 0)!;
    const [copyOfI, copyOfA] = copied.selection;
    expect(stepIds(copied.project, copyOfI!)).toEqual([[copyOfA], []]);
    const committed = commitProject(initialProjectState(start), copied.project).project;
    expect([stepIds(committed, 'i'), stepIds(committed, copyOfI!)]).toEqual([
      [['a', 'b'], []],
      [[copyOfA], []],
    ]);
  });

  it('writes and reads a project with its motifs assigned', () => {
    installDerivedRules(ithRules);
    const unassigned = projectWith([holder('i', 0, 10), motif('a', 1), motif('far', 40)]);
    const text = serializeProject(unassigned);
    expect(stepIds(parseProject(text, 'Bag'), 'i')).toEqual([['a'], []]);
    resetDerivedRules();
    const storedUnassigned = serializeProject(unassigned);
    installDerivedRules(ithRules);
    expect(stepIds(parseProject(storedUnassigned, 'Bag'), 'i')).toEqual([['a'], []]);
  });
});
