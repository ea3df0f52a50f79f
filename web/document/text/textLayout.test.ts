import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { commitProject } from '../../stores/project/commitProject';
import { initialProjectState } from '../../stores/project/projectState';
import { installDerivedRules, resetDerivedRules } from '../derivedRules';
import { regenerateGenerator } from '../generators/generators';
import type { DesignObject, Point, Stitch, StitchFont, StitchGlyph } from '../model';
import { rotation, scaling, transformPath, translation } from '../paths/paths';
import { withGenerator } from '../projectRecords';
import { linePath, projectWith, square, useTestEngine } from '../testing/fixtures';
import { objectThreadColorIds, stitchTextPose, type StitchTextGenerator } from './textGenerators';
import {
  arcPositionOnClosedPath,
  closedPathBaseAnchor,
  layoutStitchText,
  missingStitchCharacters,
  objectStitches,
  subsetStitchFont,
  textRules,
} from './textLayout';

beforeAll(useTestEngine);
afterEach(resetDerivedRules);

const s = (x: number, y: number, cmd: Stitch['cmd'] = 'stitch'): Stitch => ({ x, y, cmd });
const thread = (hex: string) => ({ id: hex, name: hex, hex });

/** A glyph whose needle points span x 0..w and y -h..0 above its baseline at 0. */
function glyph(character: string, advanceMm: number, stitches: Stitch[], threads = [thread('#000000')]): StitchGlyph {
  return { character, stitches, threads, advanceMm, baselineMm: 0, offsetXMm: 0 };
}

const GLYPHS = {
  A: glyph('A', 4, [s(0, 0), s(2, -5), s(4, 0), s(1, -2, 'jump'), s(1, -2), s(3, -2)]),
  B: glyph('B', 3, [s(0, 0), s(0, -5), s(3, -5)]),
  '.': glyph('.', 1, [s(0.5, 0)]),
  C: glyph('C', 4, [s(0, 0), s(4, 0), s(0, 0, 'colorChange'), s(0, -4), s(4, -4)], [thread('#FF0000'), thread('#00ff00')]),
  D: glyph('D', 4, [s(0, 0), s(4, 0), s(0, 0, 'colorChange'), s(0, -4)], [thread('#ff0000'), thread('#FF0000')]),
};
const font = (glyphs: Partial<typeof GLYPHS> = { A: GLYPHS.A, B: GLYPHS.B, '.': GLYPHS['.'] }, fields: Partial<StitchFont> = {}): StitchFont => ({
  id: 'f',
  contentVersion: 'v1',
  name: 'Block',
  family: 'Block',
  sizeLabel: '10',
  nominalHeightMm: 10,
  letterSpacingMm: 0.5,
  wordSpacingMm: 2,
  glyphs: glyphs as Record<string, StitchGlyph>,
  source: 'letters',
  ...fields,
});
const generator = (fields: Partial<StitchTextGenerator> = {}): StitchTextGenerator => ({
  kind: 'stitch-text',
  text: 'AB',
  font: font(),
  colorId: 'c0',
  letterSpacingMm: 0.5,
  rotationDeg: 0,
  origin: { x: 0, y: 0 },
  ...fields,
});

/** The first frame marker of each glyph object: the design point of its glyph frame's corner. */
const corners = (objects: DesignObject[]) => objects.map((o) => o.path.subpaths[o.stitchSource!.frameSubpath]!.anchors[0]!.p);
const near = (a: Point, b: Point) => Math.abs(a.x - b.x) < 1e-9 && Math.abs(a.y - b.y) < 1e-9;
const straight = (length: number) => ({
  points: [
    { x: 0, y: 0 },
    { x: length, y: 0 },
  ],
  closed: false,
});
const errorKey = (work: () => unknown) => {
  try {
    work();
  } catch (error) {
    return (error as { key?: string }).key ?? (error as Error).message;
  }
  return null;
};

describe('layoutStitchText in rows', () => {
  // Spacing s = 0.5 (font) + 0.5 (generator) = 1; word spacing 2; rows 14 mm apart.
  it.each([
    { text: 'AB', xs: [0, 5], rows: [0, 0], width: 8 },
    { text: 'A B', xs: [0, 7], rows: [0, 0], width: 10 },
    { text: 'AB\r\n', xs: [0, 5], rows: [0, 0], width: 8 },
    { text: 'A\rBA', xs: [0, 0, 4], rows: [0, 14, 14], width: 8 },
    // A row of six spaces is 12 mm wide and widens the block.
    { text: 'AB\n      ', xs: [0, 5], rows: [0, 0], width: 12 },
  ])('places "$text"', ({ text, xs, rows, width }) => {
    const objects = layoutStitchText('g', generator({ text }), [], null);
    // Without a path the block is centred on the origin: x = gx − W/2, the glyph frames all start at x 0.
    expect(corners(objects).map((p) => p.x + width / 2)).toEqual(xs);
    // The vertical centre of all needle points (y −5 .. rows.at(-1)) sits at the origin.
    const middle = (-5 + rows.at(-1)!) / 2;
    expect(corners(objects).map((p) => p.y + middle)).toEqual(rows.map((r) => r - 5));
  });

  it('builds glyph objects of needle runs and three frame markers', () => {
    const [a] = layoutStitchText('g', generator({ text: 'A' }), [], null);
    expect(a!.path.subpaths.map((sub) => sub.anchors.length)).toEqual([3, 2, 1, 1, 1]);
    expect(a).toMatchObject({ name: 'A', params: { mode: 'manual' }, groupId: 'g', genId: 'g', startLocked: true, visible: true, locked: false });
    expect(a!.stitchSource).toMatchObject({
      fontId: 'f',
      contentVersion: 'v1',
      frameSubpath: 2,
      frame: [
        { x: 0, y: -5 },
        { x: 4, y: -5 },
        { x: 0, y: 0 },
      ],
    });
    // A glyph of one needle point still gets a frame 0.001 mm wide and high, so its pose reads back.
    const [dot] = layoutStitchText('g', generator({ text: '.' }), [], null);
    const [r, a2, c2] = dot!.stitchSource!.frame;
    expect([r, a2.x - r.x, c2.y - r.y].map((v) => (typeof v === 'number' ? Number(v.toFixed(9)) : v))).toEqual([{ x: 0.5, y: 0 }, 0.001, 0.001]);
    expect(() => stitchTextPose(dot!)).not.toThrow();
  });

  it('turns and mirrors the block about its origin', () => {
    const plain = layoutStitchText('g', generator(), [], null);
    const turned = layoutStitchText('g', generator({ rotationDeg: 90, origin: { x: 10, y: 20 } }), [], null);
    const mirrored = layoutStitchText('g', generator({ mirrorX: true, mirrorY: true }), [], null);
    plain.forEach((o, k) => {
      const p = corners([o])[0]!;
      expect(near(corners([turned[k]!])[0]!, { x: 10 - p.y, y: 20 + p.x })).toBe(true);
      expect(near(corners([mirrored[k]!])[0]!, { x: -p.x, y: -p.y })).toBe(true);
    });
  });

  it.each([
    { name: 'missing characters, each once, spaces and breaks aside', gen: generator({ text: 'AxB y\nxz' }), key: 'fonts.missing' },
    { name: 'a path id without a line', gen: generator({ pathId: 'p' }), key: 'fonts.pathUnavailable' },
    { name: 'more than 4096 glyphs', gen: generator({ text: 'A'.repeat(4097) }), key: 'Stitch text glyph limit' },
    {
      name: 'a path id without a line, even for a text of 300,000 empty rows',
      gen: generator({ text: '\n'.repeat(300_000), pathId: 'p' }),
      key: 'fonts.pathUnavailable',
    },
  ])('refuses $name', ({ gen, key }) => {
    expect(errorKey(() => layoutStitchText('g', gen, [], null))).toBe(key);
  });

  it('lays out a text of 150,000 needle points', () => {
    const dense = glyph(
      'A',
      4,
      Array.from({ length: 30_000 }, (_, i) => s((i % 40) / 10, (i % 50) / 10)),
    );
    const objects = layoutStitchText('g', generator({ text: 'AAAAA', font: font({ A: dense }) }), [], null);
    expect([objects.length, objects[0]!.stitchSource!.frame[2]]).toEqual([5, { x: 0, y: 4.9 }]);
  });

  it('lists missing characters', () => {
    expect(missingStitchCharacters(font(), 'AxB y\r\nxz')).toEqual(['x', 'y', 'z']);
    let thrown: unknown;
    try {
      layoutStitchText('g', generator({ text: 'AxB y\nxz' }), [], null);
    } catch (error) {
      thrown = error;
    }
    expect((thrown as { characters: string[] }).characters).toEqual(['x', 'y', 'z']);
  });
});

describe('layoutStitchText on a path', () => {
  // The row "AB" is 8 mm wide; the first glyph's frame corner sits at arc a + 0 (its frame starts at x 0).
  it.each([
    { align: undefined, start: 0 },
    { align: 'center' as const, start: 46 },
    { align: 'end' as const, start: 92 },
  ])('aligns a row to $align', ({ align, start }) => {
    const objects = layoutStitchText('g', generator({ pathId: 'p', ...(align && { align }) }), [], straight(100));
    expect(corners(objects).map((p) => p.x)).toEqual([start, start + 5]);
  });

  it('starts a 40 mm row at arc position 60 with end alignment on a 100 mm path', () => {
    const wide = glyph('W', 40, [s(0, 0), s(40, 0)]);
    const [w] = layoutStitchText('g', generator({ text: 'W', font: font({ W: wide } as never), pathId: 'p', align: 'end' }), [], straight(100));
    expect(corners([w!])[0]).toEqual({ x: 60, y: 0 });
    expect(errorKey(() => layoutStitchText('g', generator({ text: 'W', font: font({ W: wide } as never), pathId: 'p' }), [], straight(39.9)))).toBe(
      'fonts.pathShort',
    );
  });

  it('follows the tangent and moves the baseline along the normal', () => {
    const down = {
      points: [
        { x: 0, y: 0 },
        { x: 0, y: 50 },
      ],
      closed: false,
    };
    const [a] = layoutStitchText('g', generator({ text: 'A', pathId: 'p', baselineOffsetMm: 2 }), [], down);
    // Tangent (0, 1), normal (−1, 0): glyph x runs down the line, glyph y to the left.
    expect(corners([a!])[0]).toEqual({ x: -2 + 5, y: 0 });
    const stitches = objectStitches(a!);
    expect(stitches[1]).toEqual({ x: -2 + 5, y: 2, cmd: 'stitch' });
    expect(stitches.map((st) => st.cmd)).toEqual(a!.stitchSource!.glyph.stitches.map((st) => st.cmd));
  });

  it('starts at the anchor of a closed path and wraps past its end', () => {
    const ring = {
      points: [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 0, y: 10 },
      ],
      closed: true,
    };
    const objects = layoutStitchText('g', generator({ pathId: 'p', pathAnchor: { x: 3, y: -1 } }), [], ring);
    // Glyph A's centre at arc 3 + 2 = 5, glyph B's at 3 + 5 + 1.5 = 9.5: both on the top edge.
    expect(corners(objects)).toEqual([
      { x: 3, y: -5 },
      { x: 8, y: -5 },
    ]);
    // The anchor projects to arc 38 on the left edge: A's centre at 40 ≡ 0, B's at 44.5 ≡ 4.5.
    const wrapped = layoutStitchText('g', generator({ pathId: 'p', pathAnchor: { x: 0, y: 2 } }), [], ring);
    expect(corners(wrapped)).toEqual([
      { x: -2, y: -5 },
      { x: 3, y: -5 },
    ]);
  });

  it.each([
    { name: 'a path shorter than the text', line: straight(7.9), key: 'fonts.pathShort' },
    {
      name: 'a path of no length',
      line: {
        points: [
          { x: 1, y: 1 },
          { x: 1, y: 1 },
        ],
        closed: false,
      },
      key: 'fonts.pathUnavailable',
    },
    { name: 'a path of one point', line: { points: [{ x: 1, y: 1 }], closed: false }, key: 'fonts.pathUnavailable' },
  ])('refuses $name', ({ line, key }) => {
    expect(errorKey(() => layoutStitchText('g', generator({ pathId: 'p' }), [], line))).toBe(key);
  });
});

describe('stitch-text colours and identity', () => {
  const multi = font({ C: GLYPHS.C, D: GLYPHS.D });

  it('maps multicolour threads through the palette map, lower-case hex first', () => {
    const gen = generator({ text: 'C', font: multi, threadColorIds: { '#ff0000': 'red', '#00ff00': 'green' } });
    const [c] = layoutStitchText('g', gen, [], null);
    expect([c!.colorId, c!.stitchSource!.threadIds]).toEqual(['red', ['red', 'green']]);
    const stored = generator({ text: 'C', font: multi, threadColorIds: { '#FF0000': 'red' } });
    expect(layoutStitchText('g', stored, [], null)[0]!.stitchSource!.threadIds).toEqual(['red', 'c0']);
  });

  it('keeps a user recolouring and colours a repeated thread hex with the object colour', () => {
    const gen = generator({ text: 'CD', font: multi, threadColorIds: { '#ff0000': 'red', '#00ff00': 'green' } });
    const [c, d] = layoutStitchText('g', gen, [], null);
    const [again] = layoutStitchText('g', gen, [{ ...c!, colorId: 'blue' }], null);
    expect(again!.colorId).toBe('blue');
    expect(objectThreadColorIds({ ...d!, colorId: 'blue' })).toEqual(['blue', 'blue']);
  });

  it('gives a single-colour text the previous colours and carries identity', () => {
    const first = layoutStitchText('g', generator({ text: 'AB', colorOrder: 'safe' }), [], null);
    const previous = [{ ...first[0]!, colorId: 'mine', stopAfter: true as const, visible: false, locked: true, rotationDeg: 30 }];
    const next = layoutStitchText('g', generator({ text: 'ABA' }), previous, null);
    expect(next.map((o) => [o.id === first[0]!.id, o.colorId, o.stopAfter, o.visible, o.locked, o.rotationDeg])).toEqual([
      [true, 'mine', true, false, true, 30],
      [false, 'c0', undefined, true, false, 30],
      [false, 'c0', undefined, true, false, 30],
    ]);
    expect(first.map((o) => o.stitchSource!.colorOrderGroup)).toEqual(['g', 'g']);
    expect(next[0]!.stitchSource!.colorOrderGroup).toBeUndefined();
  });

  it('cuts a font down to deep copies of the glyphs a text uses', () => {
    const full = font({ A: GLYPHS.A, B: GLYPHS.B, C: GLYPHS.C });
    const subset = subsetStitchFont(full, ['A', 'C', 'A', ' ', '\n']);
    expect([Object.keys(subset.glyphs), subset.multicolor]).toEqual([['A', 'C'], true]);
    expect(subset.glyphs.A).toEqual(GLYPHS.A);
    expect(subset.glyphs.A).not.toBe(GLYPHS.A);
    expect(subsetStitchFont(font(), ['A']).multicolor).toBe(false);
    expect(subsetStitchFont(font(undefined, { multicolor: true }), ['A']).multicolor).toBe(true);
  });
});

describe('glyph poses', () => {
  const [a] = layoutStitchText('g', generator({ text: 'A' }), [], null);
  const moved = (m: Parameters<typeof transformPath>[1]) => ({ ...a!, path: transformPath(a!.path, m) });

  it.each([
    { name: 'moved', m: translation(5, -3), key: null },
    { name: 'rotated', m: rotation(33, { x: 2, y: 1 }), key: null },
    { name: 'mirrored', m: scaling(-1, 1, { x: 0, y: 0 }), key: null },
    { name: 'scaled by 1.1', m: scaling(1.1, 1.1, { x: 0, y: 0 }), key: 'fonts.originalSize' },
    { name: 'sheared', m: [1, 0, 0.2, 1, 0, 0] as const, key: 'fonts.originalSize' },
  ])('reads the pose of a glyph $name', ({ m, key }) => {
    const object = moved(m);
    expect(errorKey(() => stitchTextPose(object))).toBe(key);
    if (key === null) {
      // The needle points stay where the moved path put them.
      const needles = objectStitches(object).filter((st) => st.cmd === 'stitch');
      const anchors = object.path.subpaths.slice(0, 2).flatMap((sub) => sub.anchors.map((an) => an.p));
      needles.forEach((p, i) => expect(near(p, anchors[i]!)).toBe(true));
    }
  });

  it('refuses a scaled glyph in the commit step and lets a moved one through', () => {
    installDerivedRules(textRules);
    const project = projectWith([a!]);
    const state = initialProjectState(project);
    const scaled = commitProject(state, { ...project, objects: [moved(scaling(1.1, 1.1, { x: 0, y: 0 }))] });
    expect(scaled).toBe(state);
    const shifted = commitProject(state, { ...project, objects: [moved(translation(1, 0))] });
    expect(shifted.project).not.toBe(project);
  });
});

describe('text on a path object that is edited', () => {
  it('follows the path when it moves, is reshaped shorter than the text, or is deleted', () => {
    installDerivedRules(textRules);
    const guide = square('p', 0, 0, 1, { path: linePath({ x: 0, y: 0 }, { x: 20, y: 0 }), params: { mode: 'running', stitchLenMm: 2.5 } });
    const start = withGenerator(projectWith([guide]), 'g', generator({ pathId: 'p' }) as never);
    const laid = regenerateGenerator(start, 'g');
    expect(corners(laid.objects.filter((o) => o.genId === 'g'))).toEqual([
      { x: 0, y: -5 },
      { x: 5, y: -5 },
    ]);
    const withGuide = (path: DesignObject['path'] | null) => ({
      ...laid,
      objects: path ? laid.objects.map((o) => (o.id === 'p' ? { ...o, path } : o)) : laid.objects.filter((o) => o.id !== 'p'),
    });
    const moved = regenerateGenerator(withGuide(transformPath(guide.path, translation(0, 7))), 'g');
    expect(corners(moved.objects.filter((o) => o.genId === 'g'))).toEqual([
      { x: 0, y: 2 },
      { x: 5, y: 2 },
    ]);
    expect(moved.objects.filter((o) => o.genId === 'g').map((o) => o.id)).toEqual(laid.objects.filter((o) => o.genId === 'g').map((o) => o.id));
    expect(errorKey(() => regenerateGenerator(withGuide(linePath({ x: 0, y: 0 }, { x: 5, y: 0 })), 'g'))).toBe('fonts.pathShort');
    expect(errorKey(() => regenerateGenerator(withGuide(null), 'g'))).toBe('fonts.pathUnavailable');
  });
});

describe('arc positions on closed paths', () => {
  const ring = [
    { x: 0, y: 0 },
    { x: 10, y: 0 },
    { x: 10, y: 10 },
    { x: 0, y: 10 },
  ];

  it('projects a point onto the ring, the first nearest segment winning', () => {
    expect([
      arcPositionOnClosedPath(ring, { x: 4, y: -2 }),
      arcPositionOnClosedPath(ring, { x: 12, y: 5 }),
      arcPositionOnClosedPath(ring, { x: -1, y: 5 }),
    ]).toEqual([4, 15, 35]);
    // The centre is 5 from every edge: the first edge wins.
    expect(arcPositionOnClosedPath(ring, { x: 5, y: 5 })).toBe(5);
  });

  it.each([
    { name: 'the middle of the lowest edge', points: ring, expected: { x: 5, y: 10 } },
    {
      name: 'a lowest stretch running through the start',
      points: [
        { x: 0, y: 10 },
        { x: 5, y: 0 },
        { x: 10, y: 10 },
        { x: 4, y: 10 },
      ],
      expected: { x: 5, y: 10 },
    },
    {
      name: 'the longer of two lowest stretches',
      points: [
        { x: 0, y: 10 },
        { x: 1, y: 10 },
        { x: 2, y: 0 },
        { x: 3, y: 10 },
        { x: 9, y: 10 },
        { x: 9, y: 0 },
      ],
      expected: { x: 6, y: 10 },
    },
    {
      name: 'a single lowest point',
      points: [
        { x: 0, y: 0 },
        { x: 4, y: 3 },
        { x: 8, y: 0 },
      ],
      expected: { x: 4, y: 3 },
    },
    {
      name: 'the start when every point lies lowest',
      points: [
        { x: 2, y: 1 },
        { x: 8, y: 1 },
      ],
      expected: { x: 2, y: 1 },
    },
  ])('anchors a closed path at $name', ({ points, expected }) => {
    expect(near(closedPathBaseAnchor(points), expected)).toBe(true);
  });
});

describe('stitch text moved as a whole', () => {
  it.each([
    { name: 'moved', m: translation(4, -2) },
    { name: 'turned', m: rotation(40, { x: 3, y: 1 }) },
    { name: 'mirrored', m: scaling(-1, 1, { x: 2, y: 0 }) },
  ])('lays its letters out again where they were $name', ({ m }) => {
    installDerivedRules(textRules);
    const gen = generator({ text: 'AB', origin: { x: 1, y: 1 }, rotationDeg: 10 });
    const project = withGenerator(projectWith(layoutStitchText('g', gen, [], null)), 'g', gen as never);
    const edited = { ...project, objects: project.objects.map((o) => ({ ...o, path: transformPath(o.path, m) })) };
    const committed = commitProject(initialProjectState(project), edited).project;
    expect(committed.generators!.g).not.toBe(gen);
    const again = regenerateGenerator(committed, 'g');
    const points = (p: typeof again) => p.objects.flatMap((o) => o.path.subpaths.flatMap((sub) => sub.anchors.map((an) => an.p)));
    const before = points(committed);
    points(again).forEach((p, i) => expect(Math.hypot(p.x - before[i]!.x, p.y - before[i]!.y)).toBeLessThan(1e-9));
  });
});
