import { beforeAll, describe, expect, it } from 'vitest';
import type { Path } from '../../../document/model';
import { line, object, square, useTestEngine } from '../../../document/testing/fixtures';
import { SCALE, toolHarness } from '../testing';
import { closeByDrag, deleteAnchors, insertAnchor, openAt } from './nodeEdits';

beforeAll(useTestEngine);

const anchorsOf = (h: ReturnType<typeof toolHarness>, id = 's') => h.objects().find((o) => o.id === id)!.path.subpaths[0]!.anchors;
const curve: Path = {
  subpaths: [
    {
      closed: false,
      anchors: [
        { p: { x: 0, y: 0 }, hIn: null, hOut: { x: 0, y: -10 }, smooth: false },
        { p: { x: 30, y: 0 }, hIn: { x: 30, y: -10 }, hOut: null, smooth: false },
      ],
    },
  ],
};

describe('node tool', () => {
  it('an anchor moves after 5 px, with every selected anchor, in one undo step', () => {
    const h = toolHarness('node', [square('s', 0, 0, 10)], { selection: ['s'], view: { snapEnabled: false, nodeSnapEnabled: false } });
    h.down(10, 10);
    h.move(10 + 4 / SCALE, 10);
    expect(h.machine.path).toBe('node.pointing');
    h.up(10 + 4 / SCALE, 10);
    expect(h.steps()).toBe(0);
    h.down(10, 0, { add: true });
    h.drag({ x: 10, y: 10 }, { x: 15, y: 12 });
    expect(h.steps()).toBe(1);
    expect(anchorsOf(h).map((a) => a.p)).toEqual([
      { x: 0, y: 0 },
      { x: 15, y: 2 },
      { x: 15, y: 12 },
      { x: 0, y: 10 },
    ]);
  });

  it("a dragged anchor snaps onto another object's anchor when node snap is on, not with Alt", () => {
    const objects = [square('s', 0, 0, 10), square('t', 20, 20, 5)];
    for (const [alt, expected] of [
      [false, { x: 20, y: 20 }],
      [true, { x: 19.5, y: 19.5 }],
    ] as const) {
      const h = toolHarness('node', objects, { selection: ['s'], view: { snapEnabled: false, nodeSnapEnabled: true } });
      // Alt at the press would toggle the anchor; held during the drag it turns snapping off.
      h.down(10, 10);
      h.move(15, 15, { alt });
      h.up(19.5, 19.5, { alt });
      expect(anchorsOf(h)[2]!.p).toEqual(expected);
    }
  });

  it("Alt on an anchor toggles it smooth, with handles along its neighbours' chord", () => {
    const h = toolHarness('node', [square('s', 0, 0, 9)], { selection: ['s'] });
    h.down(9, 0, { alt: true });
    h.up(9, 0, { alt: true });
    const a = anchorsOf(h)[1]!;
    expect(a.smooth).toBe(true);
    // Neighbours (0, 0) and (9, 9): handles along the diagonal, a third of each neighbour's distance.
    expect(a.hIn!.x).toBeCloseTo(9 - 3 / Math.SQRT2);
    expect(a.hIn!.y).toBeCloseTo(-3 / Math.SQRT2);
    expect(a.hOut!.x).toBeCloseTo(9 + 3 / Math.SQRT2);
    expect(h.steps()).toBe(1);
  });

  it('a click on an outline inserts an anchor: straight at the smoothstep parameter, curves by de Casteljau', () => {
    const h = toolHarness('node', [square('s', 0, 0, 10)], { selection: ['s'] });
    h.down(2.5, 0);
    h.up(2.5, 0);
    expect(anchorsOf(h)[1]!.p.x).toBeCloseTo(10 * (0.25 * 0.25 * (3 - 0.5)));
    expect(h.steps()).toBe(1);
    const split = insertAnchor(curve, 0, 0, 0.5);
    const [a, m, b] = split.path.subpaths[0]!.anchors;
    expect(m!.p).toEqual({ x: 15, y: -7.5 });
    expect([a!.hOut, m!.hIn, m!.hOut, b!.hIn]).toEqual([
      { x: 0, y: -5 },
      { x: 7.5, y: -7.5 },
      { x: 22.5, y: -7.5 },
      { x: 30, y: -5 },
    ]);
  });

  it.each([
    ['deleting every anchor of the only sub-path leaves the first two (three closed)', [0, 1, 2, 3], 3],
    ['deleting one of four keeps three', [2], 3],
  ])('%s', (_name, idx, left) => {
    const p = square('s', 0, 0, 10).path;
    expect(
      deleteAnchors(
        p,
        idx.map((i) => ({ sub: 0, idx: i })),
      ).subpaths[0]!.anchors,
    ).toHaveLength(left);
  });

  it('Delete removes the selected anchor in one step; a sub-path at its minimum goes while another remains', () => {
    const h = toolHarness('node', [square('s', 0, 0, 10)], { selection: ['s'] });
    h.down(10, 10);
    h.up(10, 10);
    expect(h.machine.keyDown({ key: 'Delete', shift: false, alt: false, add: false })).toBe(true);
    expect(anchorsOf(h)).toHaveLength(3);
    expect(h.steps()).toBe(1);
    const two = { subpaths: [...square('a', 0, 0, 10).path.subpaths, { closed: true, anchors: square('b', 20, 0).path.subpaths[0]!.anchors.slice(0, 3) }] };
    expect(deleteAnchors(two, [{ sub: 1, idx: 0 }]).subpaths).toHaveLength(1);
  });

  it('"b" opens a fill at the selected anchor and makes it a running stitch', () => {
    const h = toolHarness('node', [square('s', 0, 0, 10)], { selection: ['s'] });
    h.down(10, 0);
    h.up(10, 0);
    h.machine.keyDown({ key: 'b', shift: false, alt: false, add: false });
    const o = h.objects()[0]!;
    expect(o.params.mode).toBe('running');
    const sub = o.path.subpaths[0]!;
    expect(sub.closed).toBe(false);
    expect(sub.anchors.map((a) => a.p)).toEqual([
      { x: 10, y: 0 },
      { x: 10, y: 10 },
      { x: 0, y: 10 },
      { x: 0, y: 0 },
      { x: 10, y: 0 },
    ]);
    expect(
      openAt(
        line('l', [
          { x: 0, y: 0 },
          { x: 1, y: 1 },
        ]).path,
        { sub: 0, idx: 0 },
      ),
    ).toBeNull();
  });

  it('an end dragged onto the other end closes a sub-path of four anchors, not of three', () => {
    const four = line('l', [
      { x: 0, y: 0 },
      { x: 10, y: 0 },
      { x: 10, y: 10 },
      { x: 0.1, y: 0.1 },
    ]).path;
    expect(closeByDrag(four, { sub: 0, idx: 3 }, 1)!.subpaths[0]).toMatchObject({ closed: true, anchors: [{ p: { x: 0, y: 0 } }, {}, {}] });
    const three = line('l', [
      { x: 0, y: 0 },
      { x: 10, y: 0 },
      { x: 0.1, y: 0.1 },
    ]).path;
    expect(closeByDrag(three, { sub: 0, idx: 2 }, 1)).toBeNull();
    const h = toolHarness('node', [object('s', four, { params: { mode: 'running', stitchLenMm: 2.5 } })], {
      selection: ['s'],
      view: { snapEnabled: false, nodeSnapEnabled: false },
    });
    h.drag({ x: 0.1, y: 0.1 }, { x: 0.5, y: 3 });
    h.drag({ x: 0.5, y: 3 }, { x: 0.3, y: 0.2 });
    expect(h.objects()[0]!.path.subpaths[0]!.closed).toBe(true);
  });

  it('a handle drag mirrors the opposite handle of a smooth anchor at its own length', () => {
    const h = toolHarness(
      'node',
      [
        line('s', [
          { x: 0, y: 0 },
          { x: 10, y: 0 },
          { x: 20, y: 0 },
        ]),
      ],
      { selection: ['s'], view: { snapEnabled: false } },
    );
    h.down(10, 0, { alt: true });
    h.up(10, 0, { alt: true });
    h.down(10, 0);
    h.up(10, 0);
    h.drag(anchorsOf(h)[1]!.hOut!, { x: 13, y: 4 });
    const b = anchorsOf(h)[1]!;
    expect(b.hOut).toEqual({ x: 13, y: 4 });
    expect(b.hIn!.x).toBeCloseTo(10 - (3 / 5) * (10 / 3));
    expect(b.hIn!.y).toBeCloseTo(-(4 / 5) * (10 / 3));
    expect(h.steps()).toBe(2);
  });

  it('a band selects the anchors inside it', () => {
    const h = toolHarness('node', [square('s', 0, 0, 10)], { selection: ['s'] });
    h.drag({ x: 5, y: -3 }, { x: 13, y: 13 });
    expect((h.machine.ctx as { nodes: Set<string> }).nodes).toEqual(new Set(['s:0:1', 's:0:2']));
  });
});
