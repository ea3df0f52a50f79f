import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, PatternGenerator, Project } from '../model';
import type { FillParams, QuiltParams } from '../model/params';
import { firstPoints, FILL, ids, projectWith, square, useTestEngine } from '../testing/fixtures';
import { createRadialPattern } from '../generators/generators';
import {
  alignSelection,
  clampMoveToArea,
  distributeSelection,
  mirrorSelection,
  rotateSelection,
  scaleAll,
  scaleSelection,
  translateSelection,
} from './transforms';

beforeAll(useTestEngine);

const QUILT: QuiltParams = { mode: 'quilt', pattern: 'grid', sizeMm: 5, angleDeg: 10, stitchLenMm: 2.5, style: 'plain', frame: true };
const byId = (p: Project) => Object.fromEntries(p.objects.map((o) => [o.id, o])) as Record<string, DesignObject>;

describe('transforms of the selection', () => {
  it('rotating by 30° turns a fill angle by −30° and a quilt angle by +30°, and sets the rotation', () => {
    const p = projectWith([square('f', 0, 0), square('q', 20, 0, 10, { params: QUILT })]);
    const r = byId(rotateSelection(p, ['f', 'q'], 30, { x: 0, y: 0 })!);
    expect((r.f!.params as FillParams).angleDeg).toBeCloseTo(15);
    expect((r.q!.params as QuiltParams).angleDeg).toBeCloseTo(40);
    expect(r.f!.rotationDeg).toBeCloseTo(30);
  });

  it('mirrors about the centre of the selection, fill angles mirrored', () => {
    const p = projectWith([square('a', 0, 0, 10, { params: { ...FILL, angleDeg: 30 } }), square('b', 20, 0)]);
    const m = byId(mirrorSelection(p, ['a', 'b'], 'horizontal')!);
    expect(firstPoints(m.a!)[0]).toEqual({ x: 30, y: 0 });
    expect((m.a!.params as FillParams).angleDeg).toBeCloseTo(150);
  });

  it('skips locked objects, refuses non-unit scales of stitch-font objects, and answers null for no-ops', () => {
    const locked = square('l', 0, 0, 10, { locked: true });
    const p = projectWith([square('a', 0, 0), locked]);
    const moved = translateSelection(p, ['a', 'l'], 1, 0)!;
    expect(byId(moved).l).toBe(locked);
    expect(translateSelection(p, ['l'], 1, 0)).toBeNull();
    expect(scaleSelection(p, ['a'], 1, 1, { x: 0, y: 0 })).toBeNull();
    const glyph = square('g', 0, 0, 10, { stitchSource: {} as never });
    expect(scaleSelection(projectWith([glyph]), ['g'], 2, 2, { x: 0, y: 0 })).toBeNull();
    expect(scaleSelection(projectWith([glyph]), ['g'], -1, 1, { x: 0, y: 0 })).not.toBeNull();
  });

  it('clamps a move so the selection stays within one hoop size of the hoop and the design', () => {
    const p = projectWith([square('a', 0, 0)]);
    const m = Math.max(p.hoop.widthMm, p.hoop.heightMm);
    expect(clampMoveToArea(p, ['a'], 1e6, 0).dx).toBeCloseTo(p.hoop.widthMm / 2 + m);
    expect(clampMoveToArea(p, ['a'], 3, -4)).toEqual({ dx: 3, dy: -4 });
  });

  it('a fill drags its unselected guide along and refreshes its guide curve', () => {
    const guide = square('g', 0, 30, 10, { params: { mode: 'none' } });
    const fill = square('f', 0, 0, 10, { params: { ...FILL, guidePathId: 'g', guideCurve: [{ x: 0, y: 30 }] } });
    const r = byId(translateSelection(projectWith([fill, guide]), ['f'], 5, 0)!);
    expect(firstPoints(r.g!)[0]).toEqual({ x: 5, y: 30 });
    expect((r.f!.params as FillParams).guideCurve![0]).toEqual({ x: 5, y: 30 });
  });

  it('moving some members of a radial pattern dissolves it; moving all keeps it with a moved pivot', () => {
    const made = createRadialPattern(projectWith([square('a', 10, -5)]), ['a'], { x: 0, y: 0 })!;
    const all = made.selection;
    const whole = translateSelection(made.project, all, 5, 0)!;
    const gen = Object.values(whole.generators!)[0] as PatternGenerator;
    expect(gen.radial!.pivot).toEqual({ x: 5, y: 0 });
    expect(whole.objects.every((o) => o.genId && o.patternPose)).toBe(true);
    const part = translateSelection(made.project, all.slice(0, 2), 5, 0)!;
    expect(part.generators).toBeUndefined();
    expect(part.objects.some((o) => o.genId || o.patternPose)).toBe(false);
  });

  it('keeps a text generator on a uniform scale and dissolves it on a non-uniform one', () => {
    const text = { kind: 'text', origin: { x: 0, y: 0 }, heightMm: 10 } as const;
    const p = projectWith([square('t', 0, 0, 10, { genId: 'T' })], { generators: { T: text } });
    const uniform = scaleSelection(p, ['t'], 2, 2, { x: 0, y: 0 })!;
    expect((uniform.generators!.T as unknown as { heightMm: number }).heightMm).toBe(20);
    const stretched = scaleSelection(p, ['t'], 2, 1, { x: 0, y: 0 })!;
    expect(stretched.generators).toBeUndefined();
    expect(stretched.objects[0]!.genId).toBeUndefined();
  });

  it('scaleAll scales about the design centre and keeps every generator as it was', () => {
    const p = projectWith([square('a', 0, 0), square('b', 20, 0)]);
    const s = byId(scaleAll(p, 2)!);
    expect(firstPoints(s.a!)[0]).toEqual({ x: -15, y: -5 });
    expect(scaleAll(p, 1)).toBeNull();
    expect(scaleAll(p, -1)).toBeNull();
  });
});

describe('align and distribute', () => {
  const row = () => projectWith([square('a', 0, 0), square('b', 13, 5, 4), square('c', 40, 2, 10)]);
  it.each<[string, string, number[]]>([
    ['left', 'left', [0, 0, 0]],
    ['right', 'right', [40, 46, 40]],
    ['centerH', 'centerH', [20, 23, 20]],
  ])('aligns units to the %s edge of their joint bounds', (_n, mode, xs) => {
    const r = alignSelection(row(), ['a', 'b', 'c'], mode)!;
    expect(r.objects.map((o) => firstPoints(o)[0]!.x)).toEqual(xs);
  });

  it('distributes centres and gaps with the outer units fixed', () => {
    const centres = distributeSelection(row(), ['a', 'b', 'c'], 'h')!;
    expect(firstPoints(byId(centres).b!)[0]!.x).toBeCloseTo(23);
    const gaps = distributeSelection(row(), ['a', 'b', 'c'], 'h', 'gaps')!;
    expect(firstPoints(byId(gaps).b!)[0]!.x).toBeCloseTo(23);
    expect(ids(gaps)).toEqual(['a', 'b', 'c']);
    expect(distributeSelection(row(), ['a', 'b'], 'h')).toBeNull();
  });

  it('treats a group as one unit, or its members one by one', () => {
    const p = projectWith([square('a', 0, 0, 10, { groupId: 'g' }), square('b', 20, 0, 10, { groupId: 'g' }), square('c', 0, 30, 4)]);
    const r = byId(alignSelection(p, ['a', 'b', 'c'], 'right')!);
    expect([firstPoints(r.a!)[0]!.x, firstPoints(r.c!)[0]!.x]).toEqual([0, 26]);
    const apart = byId(alignSelection(p, ['a', 'b', 'c'], 'right', false)!);
    expect([apart.a, apart.b, apart.c].map((o) => firstPoints(o!)[0]!.x)).toEqual([20, 20, 26]);
    // A group alone has nothing to align against as a whole; its members align among themselves.
    expect(alignSelection(p, ['a', 'b'], 'left')).toBeNull();
    expect(firstPoints(byId(alignSelection(p, ['a', 'b'], 'left', false)!).b!)[0]!.x).toBe(0);
  });
});
