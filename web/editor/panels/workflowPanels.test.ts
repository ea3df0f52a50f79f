import { describe, expect, it } from 'vitest';
import type { IthParams } from '../../document/model/params';
import { clampOpeningLength, newOpening, openingPosition, withIthKind } from './ithKind';
import { foldAngle, foldPosition, usableFold, withFoldAngle, withFoldPosition } from './envelopeFold';
import { clampStitchOverlap, fitsOneHooping, turnedFrame } from './multiHoopFields';
import { addProfilePoint, moveProfilePoint, smoothProfile, validProfile } from './widthProfile';

const ends = [
  { position: 0, widthMm: 2 },
  { position: 1, widthMm: 4 },
];

describe('the width-profile editor', () => {
  it.each([
    ['0.5 % from an end', ends, 0.005, null],
    ['within 1 % of another point', [...ends.slice(0, 1), { position: 0.5, widthMm: 3 }, ends[1]!], 0.509, null],
    ['in the middle', ends, 0.5, 3],
  ] as const)('a click %s', (_name, profile, at, added) => {
    const next = addProfilePoint(profile, at, 3.04);
    expect(next === null ? null : next.find((s) => s.position === at)!.widthMm).toBe(added);
  });

  it('refuses the 33rd point and rounds widths to 0.1 mm within 1..8', () => {
    const full = Array.from({ length: 32 }, (_, i) => ({ position: i / 31, widthMm: 2 }));
    expect(addProfilePoint(full, 0.515, 3)).toBeNull();
    expect(addProfilePoint(ends, 0.3, 0.2)!.find((s) => s.position === 0.3)!.widthMm).toBe(1);
    expect(addProfilePoint(ends, 0.3, 12)!.find((s) => s.position === 0.3)!.widthMm).toBe(8);
  });

  it('keeps the ends in place and inner points 0.005 from their neighbours', () => {
    const p = [ends[0]!, { position: 0.4, widthMm: 3 }, { position: 0.6, widthMm: 3 }, ends[1]!];
    expect(moveProfilePoint(p, 0, 0.3, 5)[0]).toEqual({ position: 0, widthMm: 5 });
    expect(moveProfilePoint(p, 1, 0.9, 3)[1]!.position).toBeCloseTo(0.595);
    expect(validProfile(moveProfilePoint(p, 2, 0.1, 3))).toBe(true);
    expect(validProfile([ends[0]!])).toBe(false);
  });

  it('smooths a two-point profile into itself and a spike into fewer, gentler points with the ends kept', () => {
    expect(smoothProfile(ends)).toEqual(ends);
    const spike = [
      { position: 0, widthMm: 2 },
      { position: 0.49, widthMm: 2 },
      { position: 0.5, widthMm: 7 },
      { position: 0.51, widthMm: 2 },
      { position: 1, widthMm: 2 },
    ];
    const smooth = smoothProfile(spike);
    expect(smooth.length).toBeLessThanOrEqual(spike.length);
    expect([smooth[0]!.widthMm, smooth.at(-1)!.widthMm]).toEqual([2, 2]);
    expect(Math.max(...smooth.map((s) => s.widthMm))).toBeLessThan(4);
  });
});

describe('the in-the-hoop panel', () => {
  const params: IthParams = {
    mode: 'ith',
    kind: 'turn-flat',
    stitchLenMm: 2,
    passes: 2,
    frontSeamOffsetMm: 1,
    allowanceMm: 10,
    openings: [{ ring: 0, position: 0.5, lengthMm: 20 }],
    layers: [
      { id: 'front', location: 'top', face: 'right' },
      { id: 'back', location: 'top', face: 'wrong' },
    ],
    steps: [
      { id: 'back', kind: 'action', messageKey: 'ith.action.back', layerIds: ['back'] },
      { id: 'finish', kind: 'finish', messageKey: 'ith.finish.flat' },
    ],
    preparedPartIds: [],
  };
  const never = () => {
    throw new Error('no template expected');
  };

  it('turning flat to raw edge empties the openings and puts the back layer bottom, right side up', () => {
    const raw = withIthKind(params, 'raw-edge', never, () => []);
    expect(raw.openings).toEqual([]);
    expect(raw.layers[1]).toEqual({ id: 'back', location: 'bottom', face: 'right' });
    expect(raw.steps.map((s) => (s as { messageKey: string }).messageKey)).toEqual(['ith.action.backRaw', 'ith.finish.raw']);
    const back = withIthKind(raw, 'turn-filled', never, () => [{ ring: 0, position: 0.1, lengthMm: 5 }]);
    expect([back.openings.length, back.layers[1], (back.steps[1] as { messageKey: string }).messageKey]).toEqual([
      1,
      { id: 'back', location: 'top', face: 'wrong' },
      'ith.finish.filled',
    ]);
  });

  it.each([
    [
      'where the template sews its own',
      [
        { id: 'fix', kind: 'fix' },
        { id: 'tm', kind: 'motif' },
        { id: 'back', kind: 'action', layerIds: ['back'] },
      ],
      ['fix', 'm', 'back', 'finish'],
    ],
    [
      'before the back layer',
      [
        { id: 'fix', kind: 'fix' },
        { id: 'back', kind: 'action', layerIds: ['back'] },
      ],
      ['fix', 'm', 'back', 'finish'],
    ],
    ['before the finish', [{ id: 'fold', kind: 'action' }], ['fold', 'm', 'finish']],
  ])('rebuilds an envelope from the template, keeping the seam values and the motif steps %s', (_name, first, order) => {
    const withMotif = { ...params, steps: [...params.steps.slice(0, 1), { id: 'm', kind: 'motif' }, params.steps[1]!] };
    const template = { ...params, kind: 'envelope' as const, stitchLenMm: 2.5, passes: 1 as const, steps: [...first, { id: 'finish', kind: 'finish' }] };
    const env = withIthKind(
      withMotif,
      'envelope',
      () => template,
      () => [],
    );
    expect([env.kind, env.stitchLenMm, env.passes, env.steps.map((s) => (s as { id: string }).id)]).toEqual(['envelope', 2, 2, order]);
  });

  it('clamps opening lengths to the ring less 0.1 mm and keeps positions modulo 100 %', () => {
    expect([clampOpeningLength(500, 120), clampOpeningLength(0, 120), clampOpeningLength(30, 120)]).toEqual([119.9, 0.1, 30]);
    expect([openingPosition(100), openingPosition(162.5), openingPosition(-25)]).toEqual([0, 0.625, 0.75]);
    expect(newOpening([], 80)).toEqual({ ring: 0, position: 0.625, lengthMm: 20, purpose: 'turn' });
  });
});

describe('the envelope fold', () => {
  const outline = [
    { x: 0, y: 0 },
    { x: 100, y: 0 },
    { x: 100, y: 60 },
    { x: 0, y: 60 },
  ];
  const fold = { start: { x: 0, y: 30 }, end: { x: 100, y: 30 }, overlapMm: 20, hemMm: 10 };
  const round = (p: { x: number; y: number }) => ({ x: Math.round(p.x * 1000) / 1000, y: Math.round(p.y * 1000) / 1000 });

  it('measures the midpoint across the outline and slides the fold perpendicular to itself', () => {
    expect(foldPosition(fold, outline)).toBeCloseTo(50);
    const moved = withFoldPosition(fold, outline, 25);
    expect([round(moved.start), round(moved.end), moved.overlapMm, moved.hemMm]).toEqual([{ x: 0, y: 15 }, { x: 100, y: 15 }, 20, 10]);
    expect(foldPosition(moved, outline)).toBeCloseTo(25);
    // A fold turned upright is measured across the width.
    const upright = withFoldAngle(fold, 90);
    expect([round(upright.start), round(upright.end), foldAngle(upright)]).toEqual([{ x: 50, y: 80 }, { x: 50, y: -20 }, 90]);
    expect(foldPosition(withFoldPosition(upright, outline, 10), outline)).toBeCloseTo(10);
    expect(foldAngle(withFoldAngle(fold, -135))).toBe(-135);
    // A level fold reads 0, not -0.
    expect(Object.is(foldAngle(fold), 0)).toBe(true);
  });

  it('takes the template fold, with the stored overlap and hem, for a fold too short to have a direction', () => {
    const template = { start: { x: 0, y: 20 }, end: { x: 100, y: 20 }, overlapMm: 15, hemMm: 5 };
    expect(usableFold({ ...fold, end: { x: 0.005, y: 30 } }, template)).toEqual({ ...template, overlapMm: 20, hemMm: 10 });
    expect(usableFold(fold, template)).toBe(fold);
    expect(usableFold(undefined, template)).toBe(template);
  });
});

describe('the multi-hoop panel', () => {
  it('keeps the stitch overlap within the hoop overlap and knows one hooping from several', () => {
    expect([clampStitchOverlap(30, 20), clampStitchOverlap(-1, 20), clampStitchOverlap(12, 20)]).toEqual([20, 0, 12]);
    const hoop = { widthMm: 100, heightMm: 100 };
    expect([
      fitsOneHooping(null, hoop),
      fitsOneHooping({ minX: 0, minY: 0, maxX: 100, maxY: 90 }, hoop),
      fitsOneHooping({ minX: 0, minY: 0, maxX: 140, maxY: 90 }, hoop),
    ]).toEqual([true, true, false]);
  });

  it('turns a manual frame about its centre and back', () => {
    const f = { x: 0, y: 0, w: 100, h: 60 };
    expect(turnedFrame(f)).toEqual({ x: 20, y: -20, w: 60, h: 100, rot: 90 });
    expect(turnedFrame(turnedFrame(f))).toEqual(f);
  });
});
