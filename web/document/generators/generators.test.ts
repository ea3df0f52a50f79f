import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installDerivedRules, resetDerivedRules } from '../derivedRules';
import { applyStitchTextPalette, createPatternGenerator, createRadialPattern, deleteGenerator, dissolveGenerator, editGenerator } from './generators';
import type { Generator, PatternGenerator, Point, Project } from '../model';
import { buildPatternObjects, hasCorners } from './patterns';
import { boundsCenter, pathBounds } from '../paths/paths';
import { ids, line, projectWith, square, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);
afterEach(resetDerivedRules);

const P = (x: number, y: number): Point => ({ x, y });
const centre = (p: Project, i: number) => boundsCenter(pathBounds(p.objects[i]!.path));

describe('radial patterns', () => {
  it('two objects make 12; the sources keep their ids and names, the others are numbered (2) to (6)', () => {
    const r = createRadialPattern(projectWith([square('a', 10, -2, 4), square('b', 20, -2, 4)]), ['a', 'b'], P(0, 0))!;
    expect(r.project.objects).toHaveLength(12);
    expect(ids(r.project).slice(0, 2)).toEqual(['a', 'b']);
    expect(r.project.objects.map((o) => o.name).slice(2, 6)).toEqual(['a (2)', 'b (2)', 'a (3)', 'b (3)']);
    expect(r.project.objects.every((o) => o.groupId === o.genId && o.genId)).toBe(true);
    expect(r.selection).toHaveLength(12);
  });

  it.each<[string, 1 | -1, Point]>([
    ['count 8 places instance 4 at 180°', 1, P(-12, 0)],
    ['a direction of −1 turns the other way', -1, P(0, -12)],
  ])('%s about the pivot', (_n, direction, at) => {
    const made = createRadialPattern(projectWith([square('a', 10, -2, 4)]), ['a'], P(0, 0))!.project;
    const [genId, gen] = Object.entries(made.generators!)[0]! as [string, PatternGenerator];
    const next = { ...gen, count: 8, radial: { ...gen.radial!, direction } };
    const built = buildPatternObjects(genId, next, made.objects, null);
    const k = direction === 1 ? 4 : 2;
    const c = boundsCenter(pathBounds(built[k]!.path));
    expect(c.x).toBeCloseTo(at.x);
    expect(c.y).toBeCloseTo(at.y);
  });

  it('refuses stitch-font objects and a pivot that is not finite', () => {
    const p = projectWith([square('a', 0, 0)]);
    expect(createRadialPattern(p, ['a'], P(Infinity, 0))).toBeNull();
    expect(createRadialPattern(projectWith([square('g', 0, 0, 10, { stitchSource: {} as never })]), ['g'], P(0, 0))).toBeNull();
  });
});

describe('patterns along a path', () => {
  const motif = (w: number) => square('m', 0, 0, w, {});
  it.each<[string, number, number]>([
    ['a 100 mm line with a 10 mm motif starts with 10 positions', 100, 10],
    ['a 5000 mm line starts with 100', 5000, 100],
  ])('%s', (_n, length, count) => {
    const p = projectWith([motif(10), line('path', [P(0, 0), P(length, 0)])]);
    const r = createPatternGenerator(p, ['m'], 'path', 0)!;
    expect((Object.values(r.project.generators!)[0] as PatternGenerator).count).toBe(count);
    expect(r.project.objects.filter((o) => o.genId)).toHaveLength(count);
    expect(r.project.objects.find((o) => o.id === 'm')).toBeUndefined();
  });

  it.each<[number, number[]]>([
    [1, [50]],
    [3, [0, 50, 100]],
  ])('count %i on an open line sits at %j', (count, xs) => {
    const p = projectWith([motif(4), line('path', [P(0, 0), P(100, 0)])]);
    const made = createPatternGenerator(p, ['m'], 'path', 0)!.project;
    const [genId, gen] = Object.entries(made.generators!)[0]! as [string, PatternGenerator];
    const built = buildPatternObjects(genId, { ...gen, count }, [], { points: [P(0, 0), P(100, 0)], closed: false });
    expect(built.map((o) => Math.round(boundsCenter(pathBounds(o.path)).x))).toEqual(xs);
    expect(built.map((o) => o.name)).toEqual(xs.map((_, i) => `Muster ${i + 1}`));
  });

  it('finds corners of at least 28°', () => {
    expect(hasCorners([P(0, 0), P(10, 0), P(20, 1)], false)).toBe(false);
    expect(hasCorners([P(0, 0), P(10, 0), P(10, 10)], false)).toBe(true);
  });
});

describe('deleting and dissolving generators', () => {
  it('deleting a three-part radial pattern keeps three plain objects sharing a new group', () => {
    const made = createRadialPattern(projectWith([square('a', 10, 0, 2), square('b', 14, 0, 2), square('c', 18, 0, 2)]), ['a', 'b', 'c'], P(0, 0))!.project;
    const genId = Object.keys(made.generators!)[0]!;
    const r = deleteGenerator(made, genId)!;
    expect(r.project.objects).toHaveLength(3);
    expect(r.kept).toEqual(['a', 'b', 'c']);
    const groups = new Set(r.project.objects.map((o) => o.groupId));
    expect(groups.size).toBe(1);
    expect([...groups][0]).not.toBe(genId);
    expect(r.project.objects.some((o) => o.genId || o.patternPose)).toBe(false);
    expect(r.project.generators).toBeUndefined();
  });

  it('deleting a one-part pattern along a path keeps one unrotated copy of the motif', () => {
    const p = projectWith([square('m', 0, 0, 4), line('path', [P(0, 0), P(0, 100)])]);
    const made = createPatternGenerator(p, ['m'], 'path', 0)!.project;
    const genId = Object.keys(made.generators!)[0]!;
    const r = deleteGenerator(made, genId)!;
    const kept = r.project.objects.filter((o) => o.id !== 'path');
    expect(kept).toHaveLength(1);
    const b = pathBounds(kept[0]!.path);
    expect(b.maxX - b.minX).toBeCloseTo(4);
    expect(centre(r.project, 1).y).toBeCloseTo(50);
  });

  it('dissolving keeps the objects in place, grouped under the generator id', () => {
    const made = createRadialPattern(projectWith([square('a', 10, 0, 2)]), ['a'], P(0, 0))!.project;
    const genId = Object.keys(made.generators!)[0]!;
    const r = dissolveGenerator(made, genId);
    expect(r.objects.map((o) => o.path)).toEqual(made.objects.map((o) => o.path));
    expect(r.objects.every((o) => o.groupId === genId && !o.genId)).toBe(true);
  });
});

describe('generator edits', () => {
  const font = (threads: string[]) => ({ glyphs: { A: { threads: threads.map((hex, i) => ({ id: `t${i}`, name: `T${i}`, hex })) } } });

  it('a multicolour stitch font maps its threads onto palette entries, adding what is missing', () => {
    const p = projectWith([]);
    const gen = { kind: 'stitch-text', font: font([p.palette[0]!.hex, '#123456']) } as Generator;
    const r = applyStitchTextPalette(p, gen);
    const map = (r.generator as unknown as { threadColorIds: Record<string, string> }).threadColorIds;
    expect(map[p.palette[0]!.hex.toLowerCase()]).toBe(p.palette[0]!.id);
    expect(r.project.palette.at(-1)!.hex).toBe('#123456');
    expect(map['#123456']).toBe(r.project.palette.at(-1)!.id);
    expect(applyStitchTextPalette(p, { kind: 'stitch-text', font: font(['#111111']) } as Generator).project).toBe(p);
    expect(() => applyStitchTextPalette(p, gen, { '#123456': 'red' })).toThrow('Invalid stitch font colour');
  });

  it('edits a generator, rebuilds its objects through its builder and selects them', () => {
    installDerivedRules({
      shapeGeneratorObject: (genId, g, previous) => [square(previous[0]?.id ?? 'new', 0, 0, (g as unknown as { size: number }).size, { genId })],
    });
    const p = projectWith([square('s', 0, 0, 5, { genId: 'S' })], { generators: { S: { kind: 'shape', size: 5 } as unknown as Generator } });
    const r = editGenerator(p, 'S', { size: 8 })!;
    expect(pathBounds(r.project.objects[0]!.path).maxX).toBe(8);
    expect(r.selection).toEqual(['s']);
    expect(editGenerator(p, 'nope', {})).toBeNull();
  });
});
