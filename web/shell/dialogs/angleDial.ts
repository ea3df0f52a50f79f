// The rules of the bad-angle dial: where a press points, which hand it
// grabs and how wide the shaded band is. Angles run anticlockwise from the
// right with y upwards, and repeat every 180 degrees (a stitch direction).
//
//   dialAngle(10, 1)   // 5 (snapped to 5 degrees)
//   nearerHand(90, 0, 180)   // 'from' on a tie

/** The pointer's angle about the centre, snapped to 5 degrees, in [0, 180). */
export function dialAngle(dx: number, dyUp: number): number {
  const deg = (Math.atan2(dyUp, dx) * 180) / Math.PI;
  const snapped = Math.round(deg / 5) * 5;
  return ((snapped % 180) + 180) % 180;
}

/** Angular distance of two directions (modulo 180). */
const distance = (a: number, b: number) => {
  const d = Math.abs(a - b) % 180;
  return Math.min(d, 180 - d);
};

export const nearerHand = (angle: number, fromDeg: number, toDeg: number): 'from' | 'to' => (distance(angle, toDeg) < distance(angle, fromDeg) ? 'to' : 'from');

/** The sweep of the band from `fromDeg` to `toDeg`: raised by 360 until positive, lowered by 180 above 180. */
export function bandSweep(fromDeg: number, toDeg: number): number {
  let sweep = toDeg - fromDeg;
  while (sweep <= 0) sweep += 360;
  if (sweep > 180) sweep -= 180;
  return sweep;
}
