import { beforeAll, describe, expect, it } from 'vitest';
import { linePath, object, projectWith, square } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import { installGeometryEngine } from '../../engine/geometry';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { symmetryPreviewCheck } from './symmetryPreviewCheck';

beforeAll(async () => {
  const engine = await loadTestEngine();
  installGeometryEngine(engine);
  installJoinedSymmetryEngine(engine);
});

const axis = { id: 'ax', name: 'A', center: { x: 0, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false };

describe('the symmetry preview check', () => {
  it.each([
    { name: 'a square clear of the line', x: 5, overlap: false },
    { name: 'a square across the line', x: -3, overlap: true },
  ])('$name: overlap $overlap', ({ x, overlap }) => {
    expect(symmetryPreviewCheck(projectWith([square('s', x, 0)], { symmetryAxes: { ax: axis } }), 'ax', ['s'])).toEqual({ error: null, overlap });
  });

  const running = { mode: 'running', stitchLenMm: 2.5 } as const;
  const satin = { mode: 'satin', widthMm: 3 } as never;
  it.each([
    { name: 'a line clear of the mirror line', o: object('l', linePath({ x: 2, y: 0 }, { x: 12, y: 5 }), { params: running }), overlap: false },
    {
      name: 'a line that ends on the mirror line, meeting its copy at a point',
      o: object('l', linePath({ x: 0, y: 0 }, { x: 10, y: 5 }), { params: running }),
      overlap: false,
    },
    {
      name: 'a line crossing the mirror line, crossing its copy at a point',
      o: object('l', linePath({ x: -5, y: 0 }, { x: 5, y: 10 }), { params: running }),
      overlap: false,
    },
    { name: 'a line along the mirror line, lying on its copy', o: object('l', linePath({ x: 0, y: 0 }, { x: 0, y: 10 }), { params: running }), overlap: true },
    {
      name: "a satin 1 mm from the mirror line, its band over its copy's",
      o: object('l', linePath({ x: 1, y: 0 }, { x: 1, y: 10 }), { params: satin }),
      overlap: true,
    },
    { name: 'a satin 2 mm clear of the mirror line', o: object('l', linePath({ x: 2, y: 0 }, { x: 2, y: 10 }), { params: satin }), overlap: false },
  ])('lines: $name', ({ o, overlap }) => {
    expect(symmetryPreviewCheck(projectWith([o], { symmetryAxes: { ax: axis } }), 'ax', ['l'])).toEqual({ error: null, overlap });
  });

  it('a line inside the mirrored copy of a shape overlaps it', () => {
    const shape = square('s', -12, 0, 10);
    const line = object('l', linePath({ x: 5, y: 4 }, { x: 8, y: 6 }), { params: running });
    expect(symmetryPreviewCheck(projectWith([shape, line], { symmetryAxes: { ax: axis } }), 'ax', ['s', 'l']).overlap).toBe(true);
  });

  it('names the refusal of the mirroring', () => {
    const locked = square('s', 5, 0, 10, { locked: true });
    expect(symmetryPreviewCheck(projectWith([locked], { symmetryAxes: { ax: axis } }), 'ax', ['s']).error).toMatch(/^symmetry\./);
  });
});
