import { beforeAll, describe, expect, it } from 'vitest';
import type { IthParams } from '../../../document/model/params';
import { object, rectPath, useTestEngine } from '../../../document/testing/fixtures';
import { toolHarness } from '../testing';
import { attachedOutline } from '../../overlays/ithOverlay';

beforeAll(useTestEngine);

const ith: IthParams = {
  mode: 'ith',
  kind: 'turn-flat',
  stitchLenMm: 2.5,
  passes: 1,
  frontSeamOffsetMm: 0,
  allowanceMm: 7,
  openings: [{ ring: 0, position: 0.125, lengthMm: 4, purpose: 'turn' }],
  layers: [],
  steps: [],
  preparedPartIds: [],
};
const bag = (fields = {}) => object('bag', rectPath(0, 0, 10, 10), { params: ith, ...fields });
const openingOf = (h: ReturnType<typeof toolHarness>) => (h.objects()[0]!.params as IthParams).openings[0];

describe('in-the-hoop opening handles', () => {
  it('the centre handle slides the opening along its ring in one edit; an end stretches it', () => {
    const h = toolHarness('select', [bag()], { selection: ['bag'] });
    h.down(5, 0);
    expect(h.machine.path).toBe('select.ithDragging');
    h.move(10.5, 5);
    expect(h.host.overlay.get().ith).not.toBeNull();
    h.up(10.5, 5);
    expect(openingOf(h)).toMatchObject({ position: 0.375, lengthMm: 4 });
    expect(h.steps()).toBe(1);
    // The opening now runs from (10, 3) to (10, 7): its end dragged to (10, 9) makes it 6 mm.
    h.drag({ x: 10, y: 7 }, { x: 10.4, y: 9 });
    expect((openingOf(h) as { lengthMm: number }).lengthMm).toBeCloseTo(6);
  });

  it('a locked object keeps its opening: the press does not start an opening drag', () => {
    const h = toolHarness('select', [bag({ locked: true })], { selection: ['bag'] });
    h.down(5, 0);
    expect(h.machine.path).not.toBe('select.ithDragging');
  });

  it("an attached part's handle moves its attachment onto the nearest point of the outline, in one edit", () => {
    const part = object('flap', rectPath(40, 40, 4, 2));
    const withPart = { ...ith, preparedPartIds: ['flap'], attachments: [{ partId: 'flap', position: { x: 10, y: 5 }, angleDeg: 90 }] };
    const h = toolHarness('select', [bag({ params: withPart }), part], { selection: ['bag'] });
    h.down(10, 5);
    expect(h.machine.path).toBe('select.ithDragging');
    h.move(6, 12);
    h.up(6, 12);
    expect((h.objects()[0]!.params as IthParams).attachments).toEqual([{ partId: 'flap', position: { x: 6, y: 10 }, angleDeg: 90 }]);
    expect(h.steps()).toBe(1);
    // Drawn there: the part's centre on the point, turned a quarter (4 x 2 becomes 2 x 4).
    const ys = attachedOutline(part, { partId: 'flap', position: { x: 6, y: 10 }, angleDeg: 90 }).subpaths[0]!.anchors.map((a) => a.p.y);
    expect(Math.max(...ys) - Math.min(...ys)).toBeCloseTo(4);
    expect((Math.max(...ys) + Math.min(...ys)) / 2).toBeCloseTo(10);
  });
});
