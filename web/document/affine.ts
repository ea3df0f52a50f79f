// Affine transforms of the design plane: [a, b, c, d, e, f] maps (x, y) to
// (a·x + c·y + e, b·x + d·y + f).
//
//   const m = composeAffine(rotation, translation);   // translation first
//   const back = applyAffine(invertAffine(m), applyAffine(m, p));
import type { Affine, Point } from './model';

export const IDENTITY_AFFINE: Affine = Object.freeze([1, 0, 0, 1, 0, 0]) as Affine;

const SINGULAR_LIMIT = 1e-12;
const RIGID_TOLERANCE = 1e-7;

export function applyAffine(m: Affine, p: Point): Point {
  return { x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] };
}

/** M·N: applies N first, then M. */
export function composeAffine(m: Affine, n: Affine): Affine {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

/** Fails with "singular affine transform" when the determinant is not finite or below 1e-12 in magnitude. */
export function invertAffine(m: Affine): Affine {
  const [a, b, c, d, e, f] = m;
  const det = a * d - b * c;
  if (!Number.isFinite(det) || Math.abs(det) < SINGULAR_LIMIT) throw new Error('singular affine transform');
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

/** The image of the direction `deg` under M, in degrees in [0, 360). */
export function affineAngle(m: Affine, deg: number): number {
  const t = (deg * Math.PI) / 180;
  const image = (Math.atan2(m[1] * Math.cos(t) + m[3] * Math.sin(t), m[0] * Math.cos(t) + m[2] * Math.sin(t)) * 180) / Math.PI;
  const turned = ((image % 360) + 360) % 360;
  return turned === 360 ? 0 : turned;
}

/** A stored transform: exactly six finite numbers, invertible; else "invalid affine transform". */
export function validateAffine(value: unknown): Affine {
  if (!Array.isArray(value) || value.length !== 6 || !value.every((v) => typeof v === 'number' && Number.isFinite(v))) {
    throw new Error('invalid affine transform');
  }
  const m = value as unknown as Affine;
  try {
    invertAffine(m);
  } catch {
    throw new Error('invalid affine transform');
  }
  return Object.freeze([...m]) as unknown as Affine;
}

/** A rigid stitch frame: a valid transform with orthonormal columns; else "non-rigid stitch frame". */
export function validateStitchFrame(value: unknown): Affine {
  const m = validateAffine(value);
  const [a, b, c, d] = m;
  const near = (v: number, target: number) => Math.abs(v - target) <= RIGID_TOLERANCE;
  if (!near(a * a + b * b, 1) || !near(c * c + d * d, 1) || !near(a * c + b * d, 0)) throw new Error('non-rigid stitch frame');
  return m;
}
