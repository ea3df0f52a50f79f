import { beforeAll, describe, expect, it } from 'vitest';
import { pathToRings, ringsArea } from '../engine/geometry';
import {
  appliquePatch,
  canSplitParts,
  clipPath,
  clipPolyline,
  combine,
  knifeCut,
  knifePathCut,
  knockOut,
  removeHoles,
  smoothOutlines,
  splitParts,
} from './booleans';
import { applyObjectEdits } from './edits/editSets';
import { generateShapePath } from './generators/shapes';
import type { AppliqueParams } from './model/params';
import type { DesignObject, Path } from './model';
import { pathBounds } from './paths/paths';
import { line, object, projectWith, rectPath, square, useTestEngine } from './testing/fixtures';

beforeAll(useTestEngine);

const circle = (id: string, cx: number, cy: number, r: number, fields: Partial<DesignObject> = {}) =>
  object(id, generateShapePath('ellipse', { x: cx - r, y: cy - r, w: 2 * r, h: 2 * r }), fields);
const area = (p: Path) => ringsArea(pathToRings(p));
const withHole = (id: string, x: number, y: number, size: number, hole: number) => {
  const outer = rectPath(x, y, size, size).subpaths[0]!;
  const inner = rectPath(x + (size - hole) / 2, y + (size - hole) / 2, hole, hole).subpaths[0]!;
  return object(id, { subpaths: [outer, inner] });
};
/** The objects after the outcome's edit set. */
function applied(objects: DesignObject[], edits: Parameters<typeof applyObjectEdits>[1]) {
  const r = applyObjectEdits(projectWith(objects), edits);
  if (!r || 'refused' in r) throw new Error('edit set not applied');
  return r;
}

describe('shape booleans and cuts', () => {
  it("difference of two circles keeps the lower one's name, colour and params and replaces both", () => {
    const objects = [circle('low', 0, 0, 10, { name: 'Lower', colorId: 'c1' }), circle('up', 10, 0, 10, { name: 'Upper' })];
    const out = combine(objects, ['up', 'low'], 'difference');
    expect(out.status).toBe('ok');
    const r = applied(objects, out.edits!);
    expect(r.project.objects).toHaveLength(1);
    const merged = r.project.objects[0]!;
    expect([merged.name, merged.colorId, merged.params]).toEqual(['Lower', 'c1', objects[0]!.params]);
    expect(r.selection).toEqual([merged.id]);
    expect(area(merged.path)).toBeLessThan(area(objects[0]!.path) * 0.8);
  });

  it.each([
    ['an upper circle covering the lower one entirely: difference is empty', () => [circle('a', 0, 0, 5), circle('b', 0, 0, 10)], 'difference', 'empty'],
    [
      'union with an open line',
      () => [
        square('a', 0, 0),
        line('l', [
          { x: 0, y: 0 },
          { x: 5, y: 8 },
          { x: 12, y: 2 },
        ]),
      ],
      'union',
      'openPath',
    ],
    ['one object', () => [square('a', 0, 0)], 'union', 'needTwo'],
  ] as const)('%s', (_name, make, op, status) => {
    const objects = make();
    expect(
      combine(
        objects,
        objects.map((o) => o.id),
        op,
      ).status,
    ).toBe(status);
  });

  // A square intersected with a two-point line gave back the square and deleted the line.
  it.each([
    [
      'a bent open line counts as closed by its chord',
      [
        { x: -5, y: 5 },
        { x: 10, y: 25 },
        { x: 25, y: 5 },
      ],
      'ok',
    ],
    [
      'a straight two-point line has no area',
      [
        { x: -5, y: 10 },
        { x: 25, y: 10 },
      ],
      'empty',
    ],
  ])('intersection with an open line: %s', (_, points, status) => {
    const objects = [square('a', 0, 0, 20), line('l', points)];
    const out = combine(objects, ['a', 'l'], 'intersect');
    expect(out.status).toBe(status);
    if (status === 'ok') expect(area(out.edits!.add![0]!.path)).toBeLessThan(400 - 1);
    else expect(out.edits).toBeUndefined();
  });

  it('knock-out of three stacked squares: the lower two lose what is above, the top stays, a covered one goes; lines are left alone', () => {
    const objects = [
      square('bottom', 0, 0, 20),
      square('hidden', 12, 12, 4),
      square('middle', 10, 10, 10),
      square('top', 15, 15, 10),
      line('run', [
        { x: -5, y: 5 },
        { x: 30, y: 5 },
      ]),
    ];
    const out = knockOut(
      objects,
      objects.map((o) => o.id),
    );
    expect(out.status).toBe('ok');
    expect(out.edits!.remove).toEqual(['hidden']);
    expect(out.edits!.update!.map((u) => u.id)).toEqual(['bottom', 'middle']);
    expect(out.count).toBe(3);
    const byId = new Map(out.edits!.update!.map((u) => [u.id, u.path]));
    expect(area(byId.get('bottom')!)).toBeCloseTo(400 - 100, 1);
    expect(area(byId.get('middle')!)).toBeCloseTo(100 - 25, 1);
    expect(out.edits!.select).toContain('run');
    expect(knockOut([square('a', 0, 0), square('b', 50, 0)], ['a', 'b']).status).toBe('noChange');
    expect(
      knockOut(
        [
          square('a', 0, 0),
          line('l', [
            { x: 0, y: 0 },
            { x: 9, y: 9 },
          ]),
        ],
        ['a', 'l'],
      ).status,
    ).toBe('noChange');
  });

  it.each([
    [
      'a stroke across splits a square into two',
      [
        { x: -5, y: 5 },
        { x: 15, y: 5 },
      ],
      2,
    ],
    [
      'a stroke that ends inside still splits (it is extended)',
      [
        { x: -5, y: 5 },
        { x: 8, y: 5 },
      ],
      2,
    ],
    [
      'a stroke that grazes a corner under 0.05 mm² does not',
      [
        { x: 9.8, y: -1 },
        { x: 11, y: 0.2 },
      ],
      0,
    ],
    [
      'a stroke that crosses nothing does nothing',
      [
        { x: 30, y: 30 },
        { x: 40, y: 40 },
      ],
      0,
    ],
  ])('knife: %s', (_name, stroke, pieces) => {
    const objects = [square('s', 0, 0, 10, { name: 'Square' })];
    const out = knifeCut(objects, [], stroke);
    if (pieces === 0) return expect(out.status).toBe('noChange');
    expect(out.status).toBe('ok');
    const r = applied(objects, out.edits!);
    expect(r.project.objects.map((o) => o.name)).toEqual(['Square 1', 'Square 2']);
    expect(r.project.objects.reduce((s, o) => s + area(o.path), 0)).toBeCloseTo(100, 1);
  });

  it('the knife cuts only the topmost selected object it divides', () => {
    const objects = [square('a', 0, 0, 10), square('b', 2, 2, 10), square('c', 4, 4, 10)];
    expect(
      knifeCut(
        objects,
        ['a'],
        [
          { x: -5, y: 6 },
          { x: 20, y: 6 },
        ],
      ).objectId,
    ).toBe('a');
    expect(
      knifeCut(
        objects,
        [],
        [
          { x: -5, y: 6 },
          { x: 20, y: 6 },
        ],
      ).objectId,
    ).toBe('c');
  });

  it('a circle knife path over a rectangle gives the inside disc and the rectangle with a hole, numbered', () => {
    const objects = [object('r', rectPath(0, 0, 40, 20), { name: 'Rect' }), circle('cut', 20, 10, 5)];
    const out = knifePathCut(objects, 'cut');
    expect(out.cutCount).toBe(1);
    const r = applied(objects, out.edits!);
    const pieces = r.project.objects.filter((o) => o.id !== 'cut');
    expect(pieces.map((o) => o.name).sort()).toEqual(['Rect 1', 'Rect 2']);
    const areas = pieces.map((o) => area(o.path)).sort((a, b) => a - b);
    expect(areas[0]).toBeCloseTo(Math.PI * 25, 0);
    expect(areas[1]).toBeCloseTo(800 - Math.PI * 25, 0);
    expect(r.project.objects.at(-1)!.id).toBe('cut');
  });

  it('a knife path across a running line cuts it into open pieces at the crossings, keeping the curve', () => {
    const curve: DesignObject = object(
      'l',
      {
        subpaths: [
          {
            closed: false,
            anchors: [
              { p: { x: -20, y: 0 }, hIn: null, hOut: { x: -10, y: -10 }, smooth: false },
              { p: { x: 20, y: 0 }, hIn: { x: 10, y: -10 }, hOut: null, smooth: false },
            ],
          },
        ],
      },
      { name: 'Run', params: { mode: 'running', stitchLenMm: 2.5 } },
    );
    const objects = [curve, square('cutter', -2, -10, 4)];
    const out = knifePathCut(objects, 'cutter');
    expect(out.cutCount).toBe(1);
    const added = out.edits!.add!;
    expect(added.map((o) => o.name)).toEqual(['Run 1', 'Run 2', 'Run 3']);
    expect(added.every((o) => o.path.subpaths.every((s) => !s.closed))).toBe(true);
    expect(added[0]!.path.subpaths[0]!.anchors[0]!.hOut).not.toBeNull();
    const ends = added.map((o) => pathBounds(o.path));
    expect(ends[0]!.minX).toBeCloseTo(-20);
    expect(ends[2]!.maxX).toBeCloseTo(20);
    expect(knifePathCut([square('far', 50, 50), square('cutter', 0, 0)], 'cutter')).toEqual({ cutCount: 0, edits: null });
  });

  it('two islands, one with a hole, split into two grouped objects; the hole stays with its island', () => {
    const islands = withHole('i', 0, 0, 10, 4);
    const two = object('two', { subpaths: [...islands.path.subpaths, rectPath(30, 0, 10, 10).subpaths[0]!] }, { name: 'Islands', trimAfter: 'trim' });
    const out = splitParts([two], ['two']);
    expect(out.count).toBe(2);
    const [a, b] = out.edits!.add!;
    expect([a!.name, b!.name]).toEqual(['Islands 1', 'Islands 2']);
    expect(a!.groupId).toBe(b!.groupId);
    expect(a!.path.subpaths).toHaveLength(2);
    expect(a!.trimAfter).toBeUndefined();
    expect(b!.trimAfter).toBe('trim');
    expect(splitParts([square('one', 0, 0)], ['one']).status).toBe('noChange');
  });

  it('a gradient fill splits together with its partner, picked by either; a pair that cannot split stays whole', () => {
    const islands = { subpaths: [...rectPath(0, 0, 10, 10).subpaths, ...rectPath(30, 0, 10, 10).subpaths] };
    const fill = { mode: 'fill', angleDeg: 0, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };
    const primary = object('g', islands, { name: 'Fade', params: { ...fill, gradient: { colorId: 'c2', position: 0.5, width: 0.2 } } as never });
    const partner = object('p', islands, {
      name: 'Fade 2nd',
      genId: 'g',
      params: { ...fill, gradient: { colorId: 'c1', position: 0.5, width: 0.2, part: 2 } } as never,
    });
    const objects = [primary, partner];
    expect(canSplitParts(objects, ['p'])).toBe(true);
    const out = splitParts(objects, ['p']);
    expect(out.count).toBe(4);
    expect(out.edits!.remove).toEqual(['g', 'p']);
    const [a, aPartner, b, bPartner] = out.edits!.add!;
    expect([a, aPartner, b, bPartner].map((o) => o!.name)).toEqual(['Fade 1', 'Fade 1', 'Fade 2', 'Fade 2']);
    expect([aPartner!.genId, bPartner!.genId]).toEqual([a!.id, b!.id]);
    expect(a!.genId).toBeUndefined();
    expect(new Set(out.edits!.add!.map((o) => o.groupId)).size).toBe(1);
    expect(out.edits!.addSlot).toEqual({ [a!.id]: 'g', [b!.id]: 'g', [aPartner!.id]: 'p', [bPartner!.id]: 'p' });
    const lockedPartner = [primary, { ...partner, locked: true }];
    expect(canSplitParts(lockedPartner, ['g'])).toBe(false);
    expect(splitParts(lockedPartner, ['g']).status).toBe('noChange');
    expect(canSplitParts([square('one', 0, 0)], ['one'])).toBe(false);
  });

  it('remove holes counts the dropped holes; smoothing counts every selected unlocked outline', () => {
    const holed = withHole('h', 0, 0, 10, 4);
    const r = removeHoles([holed, square('plain', 20, 0)], ['h', 'plain']);
    expect([r.status, r.count, r.edits!.update!.map((u) => u.id)]).toEqual(['ok', 1, ['h']]);
    expect(removeHoles([square('plain', 0, 0)], ['plain']).status).toBe('noChange');
    const s = smoothOutlines([circle('c', 0, 0, 5), square('q', 20, 0), square('locked', 40, 0, 10, { locked: true })], ['c', 'q', 'locked']);
    expect(s.count).toBe(2);
  });

  it("the appliqué patch is stitched first in the first source's colour", () => {
    const defaults = {
      mode: 'applique',
      placementStitchLenMm: 2.5,
      tackStitchLenMm: 2.5,
      coverStitch: 'satin',
      coverWidthMm: 3,
      coverSpacingMm: 0.4,
      coverRunStitchLenMm: 2,
      coverRunBean: false,
      fabricHex: '#ffffff',
    } as AppliqueParams;
    const objects = [square('a', 0, 0, 10, { colorId: 'red' })];
    const out = appliquePatch(objects, ['a'], rectPath(-1, -1, 12, 12), (id) => (id === 'red' ? '#ff0000' : undefined), defaults);
    const patch = out.edits!.add![0]!;
    expect([out.edits!.addAtBottom, patch.name, patch.colorId, (patch.params as AppliqueParams).fabricHex, (patch.params as AppliqueParams).isPatch]).toEqual([
      true,
      'Applique',
      'red',
      '#ff0000',
      true,
    ]);
    expect(appliquePatch(objects, ['a'], null, () => undefined, defaults).status).toBe('empty');
  });
});

describe('clipping to a rectangle', () => {
  const box = { minX: 0, minY: 0, maxX: 10, maxY: 10 };
  const pt = (x: number, y: number) => ({ x, y });
  it.each([
    { name: 'inside stays whole', line: [pt(1, 1), pt(5, 5), pt(9, 1)], expected: [[pt(1, 1), pt(5, 5), pt(9, 1)]] },
    { name: 'outside goes', line: [pt(-5, -5), pt(-1, 20)], expected: [] },
    { name: 'a crossing is cut at both edges', line: [pt(-5, 5), pt(15, 5)], expected: [[pt(0, 5), pt(10, 5)]] },
    {
      name: 'leaving and coming back gives two stretches',
      line: [pt(5, 5), pt(5, 15), pt(8, 15), pt(8, 5)],
      expected: [
        [pt(5, 5), pt(5, 10)],
        [pt(8, 10), pt(8, 5)],
      ],
    },
    { name: 'a segment on the border is inside', line: [pt(0, 2), pt(0, 8)], expected: [[pt(0, 2), pt(0, 8)]] },
    { name: 'a touch at a corner is no stretch', line: [pt(-5, 5), pt(0, 10), pt(5, 15)], expected: [] },
    { name: 'zero-length segments add no point', line: [pt(1, 1), pt(1, 1), pt(4, 1), pt(4, 1), pt(4, 4)], expected: [[pt(1, 1), pt(4, 1), pt(4, 4)]] },
    { name: 'a repeated point alone is no stretch', line: [pt(3, 3), pt(3, 3), pt(3, 3)], expected: [] },
    {
      name: 'a zero-length segment outside splits nothing',
      line: [pt(2, 2), pt(2, 12), pt(2, 12), pt(2, 2)],
      expected: [
        [pt(2, 2), pt(2, 10)],
        [pt(2, 10), pt(2, 2)],
      ],
    },
  ])('$name', ({ line, expected }) => expect(clipPolyline(line, box)).toEqual(expected));

  it('clips a path flattened at 0.1 mm into open sub-paths, a closed ring opened', () => {
    const ring = clipPath(rectPath(-5, 2, 10, 4), box);
    expect(ring.subpaths.every((s) => !s.closed)).toBe(true);
    expect(ring.subpaths.map((s) => s.anchors.map((a) => a.p))).toEqual([[pt(0, 2), pt(5, 2), pt(5, 6), pt(0, 6)]]);
    const arc = generateShapePath('ellipse', { x: -10, y: -10, w: 20, h: 20 });
    const quarter = clipPath(arc, box).subpaths;
    expect(quarter).toHaveLength(1);
    // Every flattened point stays on the circle and inside the box; the chord error stays below 0.1 mm.
    const points = quarter[0]!.anchors.map((a) => a.p);
    expect(points.every((p) => p.x >= -1e-9 && p.y >= -1e-9 && Math.abs(Math.hypot(p.x, p.y) - 10) < 0.1)).toBe(true);
    expect(points.length).toBeGreaterThan(4);
    expect(clipPath(rectPath(20, 20, 5, 5), box).subpaths).toEqual([]);
  });
});
