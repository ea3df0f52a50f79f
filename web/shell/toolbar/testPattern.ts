// The stitch-direction test pattern: a ring filled at 45° with four fill
// angle lines across it, and clock marks around its inner edge (a longer
// one at 12 o'clock), so a sewn sample shows how the fabric pulls in each
// direction. Angles count clockwise from 12 o'clock, with y downwards.
//
//   donutObjects(palette[0].id, names, randomUuid)
import type { Anchor, DesignObject, Path } from '../../document/model';
import type { StitchParams } from '../../document/model/params';

/** How far a quadrant's handles reach along the tangent, as a share of the radius. */
const KAPPA = 0.5522847498;

const at = (clockDeg: number, r: number) => {
  const a = (clockDeg * Math.PI) / 180;
  return { x: Math.sin(a) * r, y: -Math.cos(a) * r };
};

function circle(r: number): Path['subpaths'][number] {
  const anchors: Anchor[] = [0, 90, 180, 270].map((deg) => {
    const p = at(deg, r);
    const t = at(deg + 90, KAPPA * r);
    return { p, hIn: { x: p.x - t.x, y: p.y - t.y }, hOut: { x: p.x + t.x, y: p.y + t.y }, smooth: true };
  });
  return { closed: true, anchors };
}

const line = (from: { x: number; y: number }, to: { x: number; y: number }): Path => ({
  subpaths: [{ closed: false, anchors: [from, to].map((p) => ({ p, hIn: null, hOut: null, smooth: false })) }],
});

export function donutObjects(colorId: string, names: { ring: string; tick: string }, id: () => string): DesignObject[] {
  const ring: DesignObject = {
    id: id(),
    name: names.ring,
    colorId,
    visible: true,
    locked: false,
    path: { subpaths: [circle(24.8), circle(14.8)] },
    params: {
      mode: 'fill',
      pattern: 'standard',
      angleDeg: 45,
      spacingMm: 0.24,
      maxStitchLenMm: 4,
      underlay: 'zigzag',
      pullCompMm: 0.2,
      fillAngleLines: [0, 90, 180, 270].map((deg) => ({ start: at(deg, 13.8), end: at(deg, 25.8) })),
    } as StitchParams,
  } as DesignObject;
  const ticks = [12, 9, 10, 11, 1, 2, 3].map((hour) => {
    const length = hour === 12 ? 4.5 : 2.5;
    const deg = (hour % 12) * 30;
    return {
      id: id(),
      name: `${names.tick} ${hour}`,
      colorId,
      visible: true,
      locked: false,
      path: line(at(deg, 13.8), at(deg, 13.8 - length)),
      params: { mode: 'running', stitchLenMm: 1.5, bean: true } as StitchParams,
    } as DesignObject;
  });
  return [ring, ...ticks];
}
