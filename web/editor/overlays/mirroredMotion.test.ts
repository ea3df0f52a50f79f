import { beforeAll, describe, expect, it } from 'vitest';
import { projectWith, square } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import { translation } from '../../document/paths/paths';
import { createSymmetryCopies } from '../../document/symmetry/symmetryLinks';
import { installGeometryEngine } from '../../engine/geometry';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { mirroredMotions, mirroredNodeEdits } from './mirroredMotion';

beforeAll(async () => {
  const engine = await loadTestEngine();
  installGeometryEngine(engine);
  installJoinedSymmetryEngine(engine);
});

describe('mirrored counterparts during a drag', () => {
  it('a member moved right previews its mirror image moving left; a whole set moving adds nothing', () => {
    const axis = { id: 'ax', name: 'A', center: { x: 0, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false };
    const project = createSymmetryCopies(projectWith([square('s', 10, 0)], { symmetryAxes: { ax: axis } }), 'ax', ['s']);
    const [source, copy] = project.objects;
    const [c] = mirroredMotions(project, [source!.id], translation(5, 0));
    expect(c!.id).toBe(copy!.id);
    expect(c!.matrix.map((v) => Math.round(v * 1e9) / 1e9)).toEqual([1, 0, 0, 1, -5, 0]);
    expect(mirroredMotions(project, [source!.id, copy!.id], translation(5, 0))).toEqual([]);
  });

  it('a node dragged on one member shows its mirror image on the other; editing both shows nothing more', () => {
    const axis = { id: 'ax', name: 'A', center: { x: 0, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false };
    const project = createSymmetryCopies(projectWith([square('s', 10, 0)], { symmetryAxes: { ax: axis } }), 'ax', ['s']);
    const [source, copy] = project.objects;
    const moved = {
      ...source!.path,
      subpaths: [{ ...source!.path.subpaths[0]!, anchors: source!.path.subpaths[0]!.anchors.map((a, i) => (i === 0 ? { ...a, p: { x: 12, y: -3 } } : a)) }],
    };
    const [c] = mirroredNodeEdits(project, [{ id: source!.id, path: moved }]);
    expect(c!.id).toBe(copy!.id);
    const p = c!.path.subpaths[0]!.anchors[0]!.p;
    expect([Math.round(p.x * 1e9) / 1e9, Math.round(p.y * 1e9) / 1e9]).toEqual([-12, -3]);
    expect(
      mirroredNodeEdits(project, [
        { id: source!.id, path: moved },
        { id: copy!.id, path: copy!.path },
      ]),
    ).toEqual([]);
  });
});
