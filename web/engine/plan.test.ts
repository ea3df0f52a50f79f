import { describe, expect, it } from 'vitest';
import {
  emptyStats,
  packPlan,
  packPolylines,
  packRuns,
  planOwners,
  setPlanOwners,
  stitchesByObject,
  unpackPlan,
  unpackPolylines,
  unpackRuns,
  type StitchPlan,
} from './plan';

function samplePlan(): StitchPlan {
  const plan: StitchPlan = {
    stitches: [
      { x: 0, y: 0, cmd: 'stitch' },
      { x: 1, y: 0, cmd: 'stitch' },
      { x: 5, y: 0, cmd: 'jump' },
      { x: 5, y: 0, cmd: 'stitch' },
      { x: 5, y: 0, cmd: 'trim' },
      { x: 5, y: 0, cmd: 'colorChange' },
      { x: 5, y: 0, cmd: 'stop' },
      { x: 6, y: 1, cmd: 'stitch' },
      { x: 6, y: 1, cmd: 'end' },
    ],
    threadOrder: [{ id: 'th-red', hex: '#cb3939', name: 'Rot', locked: true }],
    stopHints: [{ stitchIndex: 6, messageKey: 'multihoop.stopAlign', objectId: '' }],
    stats: { ...emptyStats(), stitchCount: 4 },
    notices: [{ objectId: 'a', messageKey: 'ith.parts.separate' }],
  };
  setPlanOwners(plan, [
    { start: 0, end: 2, objectId: 'a' },
    { start: 3, end: 4, objectId: 'a' },
    { start: 7, end: 8, objectId: 'b' },
  ]);
  return plan;
}

describe('packed plans', () => {
  it('round-trips stitches, meta and owners and lists both buffers for transfer', () => {
    const plan = samplePlan();
    const transfer: Transferable[] = [];
    const packed = packPlan(plan, transfer);
    expect(Array.from(packed.commands)).toEqual([0, 0, 1, 0, 2, 3, 4, 0, 5]);
    expect(transfer).toEqual([packed.xy.buffer, packed.commands.buffer]);
    expect('stitches' in packed.meta).toBe(false);
    const back = unpackPlan(structuredClone(packed));
    expect(back).toEqual(plan);
    expect(JSON.stringify(back)).not.toContain('objectId":"b');
    expect(planOwners(back)).toEqual(planOwners(plan));
  });

  it('a plan without owners has an empty owner list; a bad code is refused', () => {
    expect(planOwners({})).toEqual([]);
    const packed = packPlan(samplePlan());
    packed.commands[0] = 9;
    expect(() => unpackPlan(packed)).toThrow(/unknown command/);
  });

  it('gathers each object\u2019s stitches across its ranges', () => {
    const byObject = stitchesByObject(samplePlan());
    expect(byObject.get('a')?.map((s) => s.x)).toEqual([0, 1, 5]);
    expect(byObject.get('b')).toHaveLength(1);
  });
});

describe('packed polylines', () => {
  it('an empty list packs to no points and offsets [0]', () => {
    const p = packPolylines([]);
    expect(p.xy.length).toBe(0);
    expect(Array.from(p.offsets)).toEqual([0]);
    expect(unpackPolylines(p)).toEqual([]);
  });

  it('offsets count points and the lists round-trip', () => {
    const lists = [
      [
        { x: 0, y: 1 },
        { x: 2, y: 3 },
      ],
      [],
      [{ x: 4, y: 5 }],
    ];
    const p = packPolylines(lists);
    expect(Array.from(p.offsets)).toEqual([0, 2, 2, 3]);
    expect(unpackPolylines(p)).toEqual(lists);
    expect(() => unpackPolylines({ xy: p.xy, offsets: new Uint32Array([0, 2]) })).toThrow();
  });
});

describe('packed runs', () => {
  it('moves the points of run items into one polyline list and back, other items unchanged', () => {
    const items = [
      {
        type: 'run',
        points: [
          { x: 0, y: 0 },
          { x: 1, y: 0 },
        ],
        objectId: 'a',
      },
      { type: 'trim', at: { x: 1, y: 0 } },
      { type: 'run', points: [{ x: 2, y: 2 }], objectId: 'b' },
    ];
    const transfer: Transferable[] = [];
    const packed = packRuns(items, transfer);
    expect(packed.items).toEqual([{ type: 'run', run: 0, objectId: 'a' }, items[1], { type: 'run', run: 1, objectId: 'b' }]);
    expect(Array.from(packed.runs.offsets)).toEqual([0, 2, 3]);
    expect(transfer).toHaveLength(2);
    expect(unpackRuns(structuredClone(packed))).toEqual(items);
    expect(() => unpackRuns({ ...packed, items: [{ type: 'run', run: 5 }] })).toThrow(/no point list/);
  });
});
