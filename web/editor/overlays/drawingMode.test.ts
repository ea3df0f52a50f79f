import { describe, expect, it } from 'vitest';
import type { SymmetryAxis } from '../../document/model';
import type { SymmetryView } from '../view/viewState';
import { drawingModeOf, holdMode, switchDrawingMode, tapMode } from './drawingMode';

const axis: SymmetryAxis = { id: 'ax', name: 'A', center: { x: 10, y: 20 }, angleDeg: 0, count: 3, visible: true, locked: false };
const off: SymmetryView = { axisId: 'ax', enabled: false, selected: true };
// Records the point it was asked about, and answers sector 4.
const probe = () => {
  const asked: { x: number; y: number }[] = [];
  return { asked, ctx: { quarterTurns: 0, sectorOf: (p: { x: number; y: number }) => (asked.push(p), 4) } };
};

describe('symmetry drawing mode', () => {
  it('switching to joined takes the sector one right and 0.7 below the centre on screen, unlocked', () => {
    for (const [q, at] of [
      [0, { x: 11, y: 20.7 }],
      [1, { x: 9.3, y: 21 }],
    ] as const) {
      const p = probe();
      const v = switchDrawingMode({ ...off, sector: 1, regionLocked: true, regionAxisCount: 2 }, axis, 'joined', { ...p.ctx, quarterTurns: q });
      expect(p.asked[0]!.x).toBeCloseTo(at.x);
      expect(p.asked[0]!.y).toBeCloseTo(at.y);
      expect(v).toMatchObject({ enabled: true, joined: true, sector: 4, regionLocked: false, regionAxisCount: 3, lastDrawingMode: 'joined', selected: false });
    }
  });

  it('keeps the previous sector and its lock on the same axis with the same count', () => {
    const p = probe();
    const v = switchDrawingMode({ ...off, sector: 5, regionLocked: true, regionAxisCount: 3 }, axis, 'joined', p.ctx);
    expect(p.asked).toEqual([]);
    expect(v).toMatchObject({ sector: 5, regionLocked: true });
    // Sector 6 does not exist on three lines.
    expect(switchDrawingMode({ ...off, sector: 6, regionAxisCount: 3 }, axis, 'joined', p.ctx).sector).toBe(4);
  });

  it('records the mode that was on when switching off; the axis stays selected only from the fields', () => {
    const joined = switchDrawingMode(off, axis, 'joined', probe().ctx);
    const offAgain = switchDrawingMode(joined, axis, 'off', { ...probe().ctx, fromFields: true });
    expect(offAgain).toMatchObject({ enabled: false, lastDrawingMode: 'joined' });
    expect(switchDrawingMode({ ...off, selected: true }, axis, 'copies', { ...probe().ctx, fromFields: true }).selected).toBe(true);
    expect(drawingModeOf(switchDrawingMode(off, axis, 'copies', probe().ctx))).toBe('copies');
  });

  it.each([
    { name: 'tap from off with no history turns on copies', v: off, tap: 'copies', hold: 'joined' },
    { name: 'tap from off after joined turns joined back on', v: { ...off, lastDrawingMode: 'joined' as const }, tap: 'joined', hold: 'copies' },
    { name: 'copies on: tap turns off, hold switches to joined', v: { ...off, enabled: true }, tap: 'off', hold: 'joined' },
    { name: 'joined on: tap turns off, hold switches to copies', v: { ...off, enabled: true, joined: true, sector: 0 }, tap: 'off', hold: 'copies' },
  ])('mode button: $name', ({ v, tap, hold }) => {
    expect(tapMode(v)).toBe(tap);
    expect(holdMode(v)).toBe(hold);
  });
});
