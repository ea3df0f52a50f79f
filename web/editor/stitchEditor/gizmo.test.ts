import { beforeAll, describe, expect, it } from 'vitest';
import type { Stitch } from '../../document/model';
import { movedBlock, type StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import { object, rectPath, useTestEngine } from '../../document/testing/fixtures';
import { blockOutline, gizmoPartAt, gizmoTransform, MAX_OUTLINE_POINTS, selectionBox } from './gizmo';

beforeAll(useTestEngine);

const box = { minX: 0, minY: 0, maxX: 10, maxY: 20 };
const none = { shift: false, alt: false };
const st = (x: number, y: number, cmd: Stitch['cmd'] = 'stitch'): Stitch => ({ x, y, cmd });
const block = (id: string, stitches: Stitch[], extra: Partial<StitchBlock> = {}): StitchBlock => ({
  id,
  color: { id: 'c', hex: '#123456', name: 'C' },
  stitches,
  ...extra,
});

describe('stitch-file transform gizmo', () => {
  it.each([
    { name: 'a corner square', p: { x: 204, y: 96 }, part: 'ne' },
    { name: 'the rotate circle 24 px above the top edge', p: { x: 150, y: 76 }, part: 'rotate' },
    { name: 'inside the box', p: { x: 150, y: 150 }, part: 'body' },
    { name: 'outside', p: { x: 250, y: 150 }, part: null },
  ])('the part under the pointer: $name', ({ p, part }) => {
    expect(gizmoPartAt({ minX: 100, minY: 100, maxX: 200, maxY: 200 }, p)).toBe(part);
  });

  it.each([
    { name: 'the body moves', part: 'body', to: { x: 3, y: -2 }, mods: none, t: { kind: 'move', dx: 3, dy: -2 } },
    { name: 'no movement gives no edit', part: 'body', to: { x: 0, y: 0 }, mods: none, t: null },
    {
      name: 'a corner scales uniformly about the opposite corner, by the factor that changed more',
      part: 'se',
      to: { x: 10, y: 2 },
      mods: none,
      t: { kind: 'scale', fx: 2, fy: 2, center: { x: 0, y: 0 } },
    },
    {
      name: 'Shift scales each side freely',
      part: 'se',
      to: { x: 10, y: 2 },
      mods: { shift: true, alt: false },
      t: { kind: 'scale', fx: 2, fy: 1.1, center: { x: 0, y: 0 } },
    },
    {
      name: 'Alt scales about the centre',
      part: 'nw',
      to: { x: -5, y: -10 },
      mods: { shift: false, alt: true },
      t: { kind: 'scale', fx: 2, fy: 2, center: { x: 5, y: 10 } },
    },
    {
      name: 'dragged past the anchor each factor stops at 0.05',
      part: 'se',
      to: { x: -30, y: -40 },
      mods: { shift: true, alt: false },
      t: { kind: 'scale', fx: 0.05, fy: 0.05, center: { x: 0, y: 0 } },
    },
  ] as const)('$name', ({ part, to, mods, t }) => {
    const press = part === 'se' ? { x: 10, y: 20 } : { x: 0, y: 0 };
    const now = { x: press.x + to.x, y: press.y + to.y };
    const got = gizmoTransform(part, box, press, now, mods);
    if (!t) return expect(got).toBeNull();
    expect(got).toMatchObject(t.kind === 'scale' ? { ...t, fx: expect.closeTo(t.fx), fy: expect.closeTo(t.fy) } : t);
  });

  it('the circle turns about the centre, in 15° steps with Shift', () => {
    const centre = { x: 5, y: 10 };
    const press = { x: 5, y: 0 };
    const at = (deg: number) => ({ x: centre.x + 10 * Math.sin((deg * Math.PI) / 180), y: centre.y - 10 * Math.cos((deg * Math.PI) / 180) });
    const free = gizmoTransform('rotate', box, press, at(40), none)!;
    expect(free).toMatchObject({ kind: 'rotate', center: centre });
    expect(free.kind === 'rotate' && (free.ang * 180) / Math.PI).toBeCloseTo(40);
    const snapped = gizmoTransform('rotate', box, press, at(40), { shift: true, alt: false })!;
    expect(snapped.kind === 'rotate' && (snapped.ang * 180) / Math.PI).toBeCloseTo(45);
    expect(gizmoTransform('rotate', box, press, at(5), { shift: true, alt: false })).toBeNull();
  });

  it('outlines: the live source path, else stitch runs thinned to the cap, else the box; the selection box skips hidden blocks', () => {
    const live = block('l', [st(0, 0), st(1, 1)], { source: { object: object('o', rectPath(0, 0, 4, 4)) } });
    expect(blockOutline(live).lines.flat()).toEqual(expect.arrayContaining([{ x: 4, y: 4 }]));
    const dense = block('d', [
      ...Array.from({ length: 6000 }, (_, i) => st(i * 0.01, 0)),
      st(0, 5, 'jump'),
      ...Array.from({ length: 3000 }, (_, i) => st(i * 0.01, 5)),
    ]);
    const runs = blockOutline(dense).lines;
    expect(runs).toHaveLength(2);
    expect(runs.flat().length).toBeLessThanOrEqual(MAX_OUTLINE_POINTS);
    expect(blockOutline(block('one', [st(2, 3)])).lines[0]).toHaveLength(5);
    expect(selectionBox([block('a', [st(0, 0), st(4, 2)]), block('h', [st(50, 50)], { hidden: true })], ['a', 'h'])).toEqual({
      minX: 0,
      minY: 0,
      maxX: 4,
      maxY: 2,
    });
  });

  it('a moved block keeps its outline at its new offset, and its box moves with it', () => {
    const raw = block('r', [st(0, 0), st(1, 2), st(3, 1)]);
    const moved = movedBlock(movedBlock(raw, 0.5, 0), 0.25, -1);
    expect(blockOutline(moved)).toEqual({
      lines: [
        [
          { x: 0, y: 0 },
          { x: 1, y: 2 },
          { x: 3, y: 1 },
        ],
      ],
      dx: 0.75,
      dy: -1,
    });
    expect(blockOutline(moved).lines).toBe(blockOutline(raw).lines);
    expect(selectionBox([moved], ['r'])).toEqual({ minX: 0.75, minY: -1, maxX: 3.75, maxY: 1 });
  });
});
