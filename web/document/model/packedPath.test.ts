import { beforeAll, describe, expect, it } from 'vitest';
import { parseProject, serializeProject } from '../files/projectDocument';
import type { Affine, Path, Project } from '.';
import { devFreeze } from '.';
import { mapAnchors, mapPoint, rotation, scaling, transformPath, translation } from '../paths/paths';
import { deepCopy } from '../projectRecords';
import { object, projectWith, useTestEngine } from '../testing/fixtures';
import { flattenPath, pathBounds } from '../../engine/geometry';
import { PackedPath, packPath } from './packedPath';

beforeAll(useTestEngine);

// Corners, smooth anchors with one or both handles, an open run and a point marker.
const mixed: Path = {
  subpaths: [
    {
      closed: true,
      anchors: [
        { p: { x: 0, y: 0 }, hIn: null, hOut: { x: 3, y: -2 }, smooth: false },
        { p: { x: 10, y: 0 }, hIn: { x: 8, y: -3 }, hOut: { x: 12, y: 3 }, smooth: true },
        { p: { x: 10, y: 10 }, hIn: { x: 12.5, y: 8 }, hOut: null, smooth: false },
        { p: { x: -0, y: 10 }, hIn: null, hOut: null, smooth: false },
      ],
    },
    {
      closed: false,
      anchors: [
        { p: { x: 20, y: 1.1 }, hIn: null, hOut: null, smooth: false },
        { p: { x: 30.3, y: 2 }, hIn: { x: 25, y: 9 }, hOut: null, smooth: true },
      ],
    },
    { closed: false, anchors: [{ p: { x: 5, y: 5 }, hIn: null, hOut: null, smooth: false }] },
  ],
};

const affines: [string, Affine][] = [
  ['a move', translation(0.1, -7.3)],
  ['a scale about a point', scaling(1.7, 0.3, { x: 4, y: -2 })],
  ['a turn', rotation(33, { x: 1, y: 2 })],
  ['a mirror', [-1, 0, 0, 1, 0, 0]],
];

const withPaths = (f: (p: Path) => Path): Project =>
  projectWith([object('a', f(mixed)), object('b', f({ subpaths: [mixed.subpaths[2]!] }))], { designName: 'Packed' });

describe('packed paths', () => {
  it('read as the path record they hold: equality, JSON, spreading, cloning and copying', () => {
    const packed = new PackedPath(packPath(mixed));
    expect(packed).toEqual(mixed);
    expect(JSON.stringify(packed)).toBe(JSON.stringify(mixed));
    expect({ ...packed }).toEqual(mixed);
    expect(structuredClone(packed)).toEqual(mixed);
    const copy = deepCopy(packed);
    expect(copy).toBeInstanceOf(PackedPath);
    expect(copy).not.toBe(packed);
    expect(copy).toEqual(mixed);
    // Frozen with the design like any record, and still readable.
    expect(devFreeze(projectWith([object('a', packed)])).objects[0]!.path.subpaths[1]!.anchors[1]!.hIn).toEqual({ x: 25, y: 9 });
  });

  it.each(affines)('%s of a packed outline gives the numbers of the record form and the same document text', (_name, m) => {
    const records = withPaths((p) => mapAnchors(p, (q) => mapPoint(m, q)));
    const packed = withPaths((p) => transformPath(p, m));
    expect(packed.objects[0]!.path).toBeInstanceOf(PackedPath);
    expect(packed).toEqual(records);
    const text = serializeProject(records);
    expect(serializeProject(packed)).toBe(text);
    expect(parseProject(serializeProject(packed))).toEqual(parseProject(text));
    expect(flattenPath(packed.objects[0]!.path, 0.1)).toEqual(flattenPath(records.objects[0]!.path, 0.1));
    expect(pathBounds(packed.objects[0]!.path)).toEqual(pathBounds(records.objects[0]!.path));
  });
});
