import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, PatternGenerator, Project } from './model';
import type { FillParams } from './model/params';
import { dissolveEditedRadials, ensureGradientPartners, followRotations, trackStitchTextFrames, trackTextAnchors } from './tracking';
import { createRadialPattern } from './generators/generators';
import { rotation, scaling, transformPath, translation } from './paths/paths';
import { FILL, ids, object, projectWith, rectPath, square, useTestEngine } from './testing/fixtures';
import { installDerivedRules } from './derivedRules';
import { textRules } from './text/textLayout';

beforeAll(useTestEngine);

const gradientFill = (id: string, fields: Partial<DesignObject> = {}) =>
  square(id, 0, 0, 10, { params: { ...FILL, gradient: { colorId: 'second', position: 0, width: 1 } }, ...fields });

describe('gradient partners', () => {
  it('gives a gradient fill one partner right after it, and leaves a complete project as it is', () => {
    const p = projectWith([gradientFill('g'), square('x', 20, 0)]);
    const r = ensureGradientPartners(p);
    expect(ids(r)).toEqual(['g', 'g~verlauf2', 'x']);
    const partner = r.objects[1]!;
    expect(partner.colorId).toBe('second');
    expect(partner.genId).toBe('g');
    expect((partner.params as FillParams).gradient!.part).toBe(2);
    expect(ensureGradientPartners(r)).toBe(r);
  });

  it('rebuilds a partner from an edited primary and drops an orphaned one', () => {
    const r = ensureGradientPartners(projectWith([gradientFill('g')]));
    const edited = { ...r, objects: [{ ...r.objects[0]!, path: rectPath(0, 0, 30, 30) }, r.objects[1]!] };
    expect(ensureGradientPartners(edited).objects[1]!.path).toBe(edited.objects[0]!.path);
    expect(ids(ensureGradientPartners({ ...r, objects: [r.objects[1]!] }))).toEqual([]);
  });
});

describe('rotation tracking', () => {
  const turned = (before: Project, m: Parameters<typeof transformPath>[1], fields: Partial<DesignObject> = {}) => ({
    ...before,
    objects: before.objects.map((o) => ({ ...o, path: transformPath(o.path, m), ...fields })),
  });

  it.each<[string, Parameters<typeof transformPath>[1], number | undefined]>([
    ['a turned outline turns its rotation', rotation(90, { x: 0, y: 0 }), 100],
    ['a move keeps it', translation(5, 5), 10],
    ['a mirror reflects it', scaling(-1, 1, { x: 0, y: 0 }), 170],
  ])('%s', (_n, m, expected) => {
    const before = projectWith([square('a', 0, 0, 10, { rotationDeg: 10 })]);
    const after = followRotations(before, turned(before, m));
    expect(after.objects[0]!.rotationDeg).toBeCloseTo(expected!);
  });

  it('fits the turn through every sub-path when the first holds a single anchor', () => {
    const dot = { closed: false, anchors: [{ p: { x: 3, y: 3 }, hIn: null, hOut: null, smooth: false }] };
    const before = projectWith([square('a', 0, 0, 10, { rotationDeg: 10 })]);
    const marked = { ...before, objects: [{ ...before.objects[0]!, path: { subpaths: [dot, ...before.objects[0]!.path.subpaths] } }] };
    expect(followRotations(marked, turned(marked, rotation(90, { x: 0, y: 0 }))).objects[0]!.rotationDeg).toBeCloseTo(100);
  });

  it('leaves a rotation set by the edit itself and an unset one at 0', () => {
    const before = projectWith([square('a', 0, 0, 10, { rotationDeg: 10 }), square('b', 0, 0)]);
    const edited = turned(before, translation(1, 0));
    const mine = { ...edited, objects: [{ ...edited.objects[0]!, rotationDeg: 42 }, edited.objects[1]!] };
    const r = followRotations(before, mine);
    expect(r.objects[0]!.rotationDeg).toBe(42);
    expect('rotationDeg' in r.objects[1]!).toBe(false);
  });
});

describe('radial patterns edited member by member', () => {
  it('dissolves a pattern whose member was changed alone, keeps it when nothing changed', () => {
    const made = createRadialPattern(projectWith([square('a', 10, 0, 4)]), ['a'], { x: 0, y: 0 })!.project;
    expect(dissolveEditedRadials(made, made)).toBe(made);
    const edited = { ...made, objects: made.objects.map((o, i) => (i === 2 ? { ...o, params: { ...FILL, spacingMm: 1 } } : o)) };
    const r = dissolveEditedRadials(made, edited);
    expect(r.generators).toBeUndefined();
    expect(r.objects.every((o) => !o.genId && !o.patternPose)).toBe(true);
    expect((Object.values(made.generators!)[0] as PatternGenerator).count).toBe(6);
  });
});

describe('stitch-text frames', () => {
  it('moves the generator origin and turns its rotation with letters moved together', () => {
    const marker = (x: number, y: number) => ({ closed: false, anchors: [{ p: { x, y }, hIn: null, hOut: null, smooth: false }] });
    const glyph = (id: string, x: number): DesignObject =>
      square(id, x, 0, 4, {
        genId: 'T',
        params: { mode: 'manual' },
        path: { subpaths: [marker(x, 0), marker(x + 1, 0), marker(x, 1)] },
        stitchSource: { frameSubpath: 0 } as never,
      });
    const gen = { kind: 'stitch-text', origin: { x: 0, y: 0 }, rotationDeg: 0 } as const;
    const before = projectWith([glyph('a', 0), glyph('b', 5)], { generators: { T: gen } });
    const m = rotation(90, { x: 0, y: 0 });
    const after = { ...before, objects: before.objects.map((o) => ({ ...o, path: transformPath(o.path, m) })) };
    const r = trackStitchTextFrames(before, after).generators!.T as unknown as { origin: { x: number }; rotationDeg: number };
    expect(r.rotationDeg).toBeCloseTo(90);
    expect(trackStitchTextFrames(before, before)).toBe(before);
  });
});

describe('text on closed paths', () => {
  const ring = square('ring', 0, 0, 20, { params: { mode: 'none' } });
  const letter = square('l', 5, 5, 2, { genId: 'T' });
  const text = (fields: object = {}) => ({ T: { kind: 'text', pathId: 'ring', ...fields } as const });

  it('gives new text without an anchor one on its path and asks for a new layout', () => {
    const p = projectWith([ring, letter], { generators: text() });
    const r = trackTextAnchors({ ...p, generators: {} }, p);
    expect((r.project.generators!.T as unknown as { pathAnchor: unknown }).pathAnchor).toEqual({ x: 0, y: 0 });
    expect(r.reflow).toEqual(['T']);
    expect(trackTextAnchors(r.project, r.project).reflow).toEqual([]);
  });

  it('carries the anchor along a moved path; letters moved with it need no new layout', () => {
    const before = projectWith([ring, letter], { generators: text({ pathAnchor: { x: 0, y: 0 } }) });
    const m = translation(3, 0);
    const moved = { ...before, objects: before.objects.map((o) => ({ ...o, path: transformPath(o.path, m) })) };
    const r = trackTextAnchors(before, moved);
    expect((r.project.generators!.T as unknown as { pathAnchor: unknown }).pathAnchor).toEqual({ x: 3, y: 0 });
    expect(r.reflow).toEqual([]);
    const pathOnly = { ...before, objects: [moved.objects[0]!, before.objects[1]!] };
    expect(trackTextAnchors(before, pathOnly).reflow).toEqual(['T']);
  });
  it('starts stitch text newly bound to a closed guide at its first point, outline text in the middle of its lowest run', () => {
    installDerivedRules(textRules);
    // A 16-sided ring starting at its right; its lowest point (largest y) is the fifth corner.
    const corners = Array.from({ length: 16 }, (_, i) => {
      const a = (i * Math.PI) / 8;
      return { p: { x: 10 * Math.cos(a), y: 10 * Math.sin(a) }, hIn: null, hOut: null, smooth: false };
    });
    const circle = object('ring', { subpaths: [{ closed: true, anchors: corners }] }, { params: { mode: 'none' } });
    const bound = projectWith([circle], {
      generators: { S: { kind: 'stitch-text', pathId: 'ring' }, O: { kind: 'text', pathId: 'ring' } } as never,
    });
    const r = trackTextAnchors({ ...bound, generators: {} }, bound);
    const anchor = (id: string) => (r.project.generators![id] as unknown as { pathAnchor: { x: number; y: number } }).pathAnchor;
    expect(anchor('S').x).toBeCloseTo(10);
    expect(anchor('S').y).toBeCloseTo(0);
    expect(anchor('O').x).toBeCloseTo(0);
    expect(anchor('O').y).toBeCloseTo(10);
    expect(r.reflow.sort()).toEqual(['O', 'S']);
  });
});
