import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetDerivedRules } from '../../../document/derivedRules';
import type { Point } from '../../../document/model';
import { loadTestEngine } from '../../../document/testing/engine';
import { object, rectPath, square, testSettings } from '../../../document/testing/fixtures';
import { wireEngine } from '../../../stores/compute/engineWiring';
import { settingsSnapshot } from '../../../stores/settings/settingsStore';
import { toolHarness } from '../testing';
import { joinedNodeView } from './joinedNodes';
import type { NodeContext } from './nodeContext';

beforeAll(async () => wireEngine(await loadTestEngine(), { snapshot: () => settingsSnapshot(testSettings) }));
afterAll(resetDerivedRules);

// Two mirror lines through the origin: sector 0 is the quarter x ≥ 0, y ≥ 0.
const axis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 2, visible: true, locked: false };
const key = (k: string) => ({ key: k, shift: false, alt: false, add: false });

/** A square over the centre drawn in joined mode: its source is the quarter (0,0)-(10,10), shown in four variants. */
function joinedSquare(extra = [square('other', 30, 30, 5)]) {
  const h = toolHarness('node', extra, { project: { symmetryAxes: { ax: axis } }, view: { snapEnabled: false, nodeSnapEnabled: false } });
  h.host.store.addObjects([object('sq', rectPath(-5, -5, 15, 15))], 'ax', 0);
  const linkId = Object.keys(h.host.store.get().project.symmetryLinks!)[0]!;
  h.host.store.setSelection([h.objects().find((o) => o.symmetry)!.id]);
  const base = h.steps();
  const source = () => h.host.store.get().project.symmetryLinks![linkId]!.joined!.source.path.subpaths[0]!.anchors.map((a) => a.p);
  const views = () => joinedNodeView(h.host.store.get().project, h.host.store.get().selection);
  /** The variant whose anchor stands at p, and that anchor. */
  const at = (p: Point) => {
    for (const v of views()) for (const a of v.anchors) if (Math.hypot(a.p.x - p.x, a.p.y - p.y) < 1e-6) return { v, a };
    throw new Error(`no joined anchor at ${p.x}, ${p.y}`);
  };
  return { h, linkId, steps: () => h.steps() - base, source, views, at, ctx: h.machine.ctx as NodeContext };
}

const sorted = (ps: readonly Point[]) => [...ps].map((p) => `${+p.x.toFixed(6)},${+p.y.toFixed(6)}`).sort();

describe('node editing of joined-symmetry members', () => {
  it('shows the clipped source in every variant, without the anchor between two edge segments', () => {
    const { views, linkId } = joinedSquare();
    const vs = views();
    expect(vs.map((v) => v.variant)).toEqual([0, 1, 2, 3]);
    // The centre anchor lies between the two edges of the quarter and is not shown.
    for (const v of vs) expect(v.anchors).toHaveLength(3);
    expect(sorted(vs.flatMap((v) => v.anchors.map((a) => a.p)))).toEqual(
      sorted([
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 0, y: 10 },
        { x: -10, y: 0 },
        { x: -10, y: 10 },
        { x: 0, y: 10 },
        { x: 10, y: 0 },
        { x: 10, y: -10 },
        { x: 0, y: -10 },
        { x: -10, y: 0 },
        { x: -10, y: -10 },
        { x: 0, y: -10 },
      ]),
    );
    expect(vs[0]!.anchors[0]!.key).toMatch(new RegExp(`^${linkId}/joined-node/0:0:\\d+$`));
  });

  it('a drag in a mirrored variant moves the source anchor mapped back, in one undo step', () => {
    const { h, at, source, steps } = joinedSquare();
    const { v } = at({ x: -10, y: -10 });
    expect(v.variant).not.toBe(0);
    h.drag({ x: -10, y: -10 }, { x: -13, y: -12 });
    expect(h.machine.path).toBe('node.idle');
    expect(steps()).toBe(1);
    expect(sorted(source())).toContain('13,12');
    // The clip's straight sides stay straight: no handles come along with the moved corner.
    expect(
      h.host.store
        .get()
        .project.symmetryLinks![Object.keys(h.host.store.get().project.symmetryLinks!)[0]!]!.joined!.source.path.subpaths[0]!.anchors.every(
          (a) => !a.hIn && !a.hOut,
        ),
    ).toBe(true);
    expect(h.host.busy).toBe(false);
    // The members were rebuilt from the new source: the joined outline reaches the mirrored corner.
    expect(
      sorted(
        h
          .objects()
          .filter((o) => o.symmetry)
          .flatMap((o) => o.path.subpaths.flatMap((s) => s.anchors.map((a) => a.p))),
      ),
    ).toContain('-13,-12');
  });

  it('a joined anchor stops on its sector edge; a press and release under 5 px, Escape and a project change record nothing', () => {
    const { h, source, steps } = joinedSquare();
    h.drag({ x: 10, y: 10 }, { x: 14, y: -6 });
    expect(sorted(source())).toContain('14,0');
    expect(steps()).toBe(1);
    h.down(14, 0);
    h.up(14.5, 0);
    h.down(14, 0);
    h.move(16, 4);
    h.machine.cancel();
    h.down(14, 0);
    h.move(16, 4);
    h.host.store.updateObject('other', { name: 'renamed' });
    h.up(16, 4);
    expect(steps()).toBe(2);
    expect(sorted(source())).toContain('14,0');
  });

  it('"b" toggles a joined anchor smooth instead of opening the path, Delete keeps the minimum, open opens the source', () => {
    const { h, ctx, source, linkId, steps } = joinedSquare();
    h.down(10, 10);
    h.up(10, 10);
    expect(ctx.hasNodes()).toBe(true);
    expect(h.machine.keyDown(key('b'))).toBe(true);
    const smooth = h.host.store.get().project.symmetryLinks![linkId]!.joined!.source.path.subpaths[0]!;
    expect(smooth.closed).toBe(true);
    expect(smooth.anchors.some((a) => a.smooth)).toBe(true);
    expect(steps()).toBe(1);
    h.down(10, 10);
    h.up(10, 10);
    expect(h.machine.keyDown(key('Delete'))).toBe(true);
    expect(source()).toHaveLength(3);
    expect(steps()).toBe(2);
    expect(ctx.hasNodes()).toBe(false);
    h.down(10, 0);
    h.up(10, 0);
    expect(ctx.openSelected()).toBe(true);
    expect(h.host.store.get().project.symmetryLinks![linkId]!.joined!.source.path.subpaths[0]!.closed).toBe(false);
    expect(steps()).toBe(3);
  });

  it('Shift adds anchors of the same variant only; Alt toggles at once; a band selects one link and variant', () => {
    const { h, ctx, at, steps } = joinedSquare();
    h.down(10, 10);
    h.up(10, 10);
    h.down(10, 0, { shift: true, add: true });
    expect(ctx.joined.nodes.size).toBe(2);
    const other = at({ x: -10, y: -10 });
    h.down(-10, -10, { shift: true, add: true });
    expect([...ctx.joined.nodes]).toEqual([other.a.key]);
    expect(steps()).toBe(0);
    h.down(-10, -10, { alt: true });
    expect(steps()).toBe(1);
    h.drag({ x: 8, y: 8 }, { x: 12, y: 12 });
    expect(ctx.joined.nodes.size).toBe(1);
    expect(steps()).toBe(1);
  });

  it('a press on a variant outline inserts an anchor, not on a segment along the sector edge', () => {
    const { h, ctx, source, steps } = joinedSquare();
    h.down(10, 5);
    h.up(10, 5);
    expect(steps()).toBe(1);
    expect(source()).toHaveLength(5);
    expect(ctx.joined.nodes.size).toBe(1);
    // The quarter's edge along y = 0 lies on a mirror line.
    h.down(5, 0);
    h.up(5, 0);
    expect(steps()).toBe(1);
  });

  it('plain anchors of other selected objects stay editable beside joined ones', () => {
    const { h } = joinedSquare();
    h.host.store.setSelection(['other', ...h.host.store.get().selection]);
    h.drag({ x: 35, y: 35 }, { x: 37, y: 36 });
    expect(h.objects().find((o) => o.id === 'other')!.path.subpaths[0]!.anchors[2]!.p).toEqual({ x: 37, y: 36 });
  });
});
