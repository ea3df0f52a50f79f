import { beforeAll, describe, expect, it } from 'vitest';
import { applyImageImport, importObjects } from './imports';
import { firstPoints, FILL, linePath, projectWith, rectPath, RUNNING, square, useTestEngine } from '../testing/fixtures';
import type { RunningParams } from '../model/params';

beforeAll(useTestEngine);

const defaults = { fill: FILL, running: RUNNING as RunningParams };
const P = (x: number, y: number) => ({ x, y });

describe('image import', () => {
  it('adds a numbered colour for a hex that the palette only has as a thread colour', () => {
    const palette = [
      { id: 't', name: 'Thread red', hex: '#ff0000', thread: { manufacturer: 'M', series: 'S', code: '1' } },
      { id: 'Color 2', name: 'Color 2', hex: '#00ff00' },
    ];
    const traced = { paletteHex: [' #FF0000 ', '#00ff00'], regions: [{ path: rectPath(0, 0, 10, 10), areaMm2: 100, colorHex: '#ff0000' }] };
    const r = applyImageImport(projectWith([], { palette }), traced, { xMm: 5, yMm: 0, viewQuarters: 1 }, defaults)!;
    expect(r.project.palette.map((e) => e.name)).toEqual(['Thread red', 'Color 2', 'Color 3']);
    const area = r.project.objects[0]!;
    expect(area.name).toBe('Area 1');
    expect(area.colorId).toBe(r.project.palette[2]!.id);
    expect(firstPoints(area)[0]).toEqual(P(-0, 5));
  });

  it('merges redwork lines per colour, named on from existing names, in one new group', () => {
    const lines = [
      { path: linePath(P(0, 0), P(1, 0)), colorHex: '#000000' },
      { path: linePath(P(0, 1), P(1, 1)), colorHex: '#ffffff' },
      { path: linePath(P(0, 2), P(1, 2)), colorHex: '#000000' },
    ];
    const p = projectWith([square('r', 0, 0, 1, { name: 'Redwork 4' })]);
    const r = applyImageImport(p, { paletteHex: [], regions: [], lines }, { xMm: 0, yMm: 0, viewQuarters: 0 }, defaults, {
      lineRoute: 'redwork',
      redworkGapMm: 5,
    })!;
    const added = r.project.objects.slice(1);
    expect(added.map((o) => [o.name, o.path.subpaths.length])).toEqual([
      ['Redwork 5', 2],
      ['Redwork 6', 1],
    ]);
    expect((added[0]!.params as RunningParams).redworkGapMm).toBe(1);
    expect(new Set(added.map((o) => o.groupId)).size).toBe(1);
    expect(applyImageImport(p, { paletteHex: [], regions: [] }, { xMm: 0, yMm: 0, viewQuarters: 0 }, defaults)).toBeNull();
  });
});

describe('object import', () => {
  it('remaps colours by identity, keeps free ids, renames taken ones, and groups the objects', () => {
    const project = projectWith([], { palette: [{ id: 'p1', name: 'Black', hex: '#000000' }] });
    const colors = [
      { id: 'x', name: 'Schwarz', hex: '#000' },
      { id: 'p1', name: 'Blue', hex: '#0000ff', locked: true as const },
    ];
    const objects = [square('a', 0, 0, 10, { colorId: 'x' }), square('b', 0, 0, 10, { colorId: 'p1' })];
    const r = importObjects(project, objects, colors, 2)!;
    const blue = r.project.palette[1]!;
    expect(blue.id).not.toBe('p1');
    expect(blue.locked).toBeUndefined();
    expect(r.project.objects.map((o) => o.colorId)).toEqual(['p1', blue.id]);
    expect(firstPoints(r.project.objects[0]!)[0]).toEqual(P(-0, -0));
    expect(r.project.objects[0]!.groupId).toBe(r.project.objects[1]!.groupId);
    expect(importObjects(project, [], [], 0)).toBeNull();
  });

  it('keeps the regions of a split shape in a group of their own, under a new id', () => {
    const objects = [square('a', 0, 0), square('r1', 20, 0, 10, { groupId: 'split' }), square('r2', 40, 0, 10, { groupId: 'split' }), square('b', 60, 0)];
    const groups = importObjects(projectWith([]), objects, [], 0)!.project.objects.map((o) => o.groupId!);
    expect([groups[0] === groups[3], groups[1] === groups[2], groups[0] === groups[1], groups.includes('split')]).toEqual([true, true, false, false]);
  });
});
