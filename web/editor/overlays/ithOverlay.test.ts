import { describe, expect, it } from 'vitest';
import { square } from '../../document/testing/fixtures';
import type { IthIssue } from '../../document/ith/ithCheck';
import { draggedOpening, ithChip, openingGap, seamPieces } from './ithOverlay';

// A 10 mm square ring: 40 mm around, starting at its top-left corner.
const ring = [
  { x: 0, y: 0 },
  { x: 10, y: 0 },
  { x: 10, y: 10 },
  { x: 0, y: 10 },
];
const length = (pts: { x: number; y: number }[]) => pts.slice(1).reduce((s, p, i) => s + Math.hypot(p.x - pts[i]!.x, p.y - pts[i]!.y), 0);

describe('in-the-hoop openings', () => {
  it.each([
    { name: 'centred on the top edge', position: 0.125, lengthMm: 4, from: { x: 3, y: 0 }, to: { x: 7, y: 0 } },
    { name: 'across the start of the ring', position: 0, lengthMm: 4, from: { x: 0, y: 2 }, to: { x: 2, y: 0 } },
    { name: 'a position past 1 wraps', position: 1.125, lengthMm: 2, from: { x: 4, y: 0 }, to: { x: 6, y: 0 } },
  ])('the gap $name', ({ position, lengthMm, from, to }) => {
    const gap = openingGap(ring, { position, lengthMm });
    expect(gap[0]!.x).toBeCloseTo(from.x);
    expect(gap[0]!.y).toBeCloseTo(from.y);
    expect(gap[gap.length - 1]!.x).toBeCloseTo(to.x);
    expect(gap[gap.length - 1]!.y).toBeCloseTo(to.y);
    expect(length(gap)).toBeCloseTo(lengthMm);
  });

  it('the seam leaves the openings out and keeps the rest of the ring', () => {
    expect(seamPieces(ring, [])).toEqual([{ points: ring, closed: true }]);
    const pieces = seamPieces(ring, [
      { position: 0.125, lengthMm: 4 },
      { position: 0.625, lengthMm: 2 },
    ]);
    expect(pieces.map((p) => p.closed)).toEqual([false, false]);
    expect(pieces.reduce((s, p) => s + length(p.points), 0)).toBeCloseTo(34);
  });
});

describe('the in-the-hoop status chip', () => {
  const issue = (objectId: string, messageKey: IthIssue['messageKey']): IthIssue => ({ objectId, objectName: '', stage: 'ith-validation', messageKey });
  it('names the first issue, its chip text and the number of further objects', () => {
    const objects = [square('a', 0, 0, 10, { name: '' }), square('b', 20, 0, 10, { name: 'Bag' }), square('c', 40, 0)];
    expect(ithChip([], objects)).toBeNull();
    expect(ithChip([issue('b', 'ith.error.motifOutside'), issue('b', 'ith.error.closed'), issue('c', 'ith.error.overlap')], objects)).toEqual({
      objectId: 'b',
      name: { text: 'Bag' },
      messageKey: 'ith.motifs.status.partial',
      titleKey: 'ith.error.motifOutside',
      more: 1,
    });
    expect(ithChip([issue('a', 'ith.error.overlap')], objects)).toMatchObject({
      name: { key: 'compute.numberedObject', values: { n: 1 } },
      messageKey: 'ith.motifs.status.overlap',
    });
  });
});

describe('dragging an opening', () => {
  const opening = { ring: 0, position: 0.125, lengthMm: 4, purpose: 'turn' as const };
  it.each([
    {
      name: 'its centre moves it to the nearest point of the ring',
      handle: 'centre' as const,
      to: { x: 10.5, y: 5 },
      expected: { position: 0.375, lengthMm: 4 },
    },
    { name: 'its end stretches it, the start staying', handle: 'end' as const, to: { x: 9, y: -1 }, expected: { position: 0.15, lengthMm: 6 } },
    { name: 'its start shortens it, the end staying', handle: 'start' as const, to: { x: 6, y: 0.5 }, expected: { position: 0.1625, lengthMm: 1 } },
    { name: 'never under 0.1 mm', handle: 'end' as const, to: { x: 3, y: 0 }, expected: { position: 0.07625, lengthMm: 0.1 } },
  ])('$name', ({ handle, to, expected }) => {
    const d = draggedOpening(ring, opening, handle, to);
    expect(d.position).toBeCloseTo(expected.position);
    expect(d.lengthMm).toBeCloseTo(expected.lengthMm);
  });
});
