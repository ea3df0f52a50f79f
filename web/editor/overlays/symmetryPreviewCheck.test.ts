import { beforeAll, describe, expect, it } from 'vitest';
import { projectWith, square } from '../../document/testing/fixtures';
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

  it('names the refusal of the mirroring', () => {
    const locked = square('s', 5, 0, 10, { locked: true });
    expect(symmetryPreviewCheck(projectWith([locked], { symmetryAxes: { ax: axis } }), 'ax', ['s']).error).toMatch(/^symmetry\./);
  });
});
