// Symmetry axes and the transforms they define, and how a transform carries
// a design object with its stitch parameters: the core that linked copies,
// the project reader's registry check and joined symmetry share.
//
// An axis has `count` mirror lines through its centre at angleDeg + 180·k/count.
// Its 2·count transforms, indexed by variant: 0 the identity, 1 .. count − 1
// the rotations by 360·k/count, count .. 2·count − 1 the reflections across
// the mirror lines; each keeps the centre fixed.
//
//   const [, mirror] = symmetryTransforms({ ...axis, count: 1 });   // (x, y) → (x, −y) about (0, 0) at 0°
//   const copy = transformObject(source, mirror);
import { affineAngle, applyAffine, composeAffine, IDENTITY_AFFINE, invertAffine } from '../affine';
import { mapPath } from '../../engine/geometry';
import { axisTransforms } from '../../engine/joinedSymmetry';
import type { Affine, DesignObject, Path, Point, Project, SymmetryAxis } from '../model';
import type { FillParams, StitchParams } from '../model/params';

/** A symmetry failure the commit step shows: the message is a "symmetry." translation key. */
export class SymmetryError extends Error {
  override readonly name = 'SymmetryError';
  constructor(readonly key: SymmetryErrorKey) {
    super(key);
  }
}

export type SymmetryErrorKey =
  | 'symmetry.missingAxis'
  | 'symmetry.tooLarge'
  | 'symmetry.unsupported'
  | 'symmetry.conflict'
  | 'symmetry.dissolveFirst'
  | 'symmetry.invalidAxis'
  | 'symmetry.joined.invalidRegion'
  | 'symmetry.joined.empty'
  | 'symmetry.joined.unsupported'
  | 'symmetry.joined.failed'
  | 'symmetry.joined.wholeOnly';

/** At most this many objects of a project carry a symmetry reference. */
export const MAX_SYMMETRIC_OBJECTS = 10_000;

const radians = (deg: number) => (deg * Math.PI) / 180;

/**
 * The 2·count transforms of an axis, computed by the engine (the same ones
 * its joined symmetry uses). Fails with "invalid symmetry axis" for a centre
 * or angle that is not finite or a centre beyond ±1e7, and with "invalid
 * symmetry count" unless count is an integer from 1 to 12.
 */
export function symmetryTransforms(axis: Pick<SymmetryAxis, 'center' | 'angleDeg' | 'count'>): Affine[] {
  return axisTransforms(axis);
}

/** The two ends of mirror line k as the editor draws it: centre ∓ length·(cos α, sin α). */
export function mirrorLineEnds(axis: SymmetryAxis, k: number, length: number): [Point, Point] {
  const alpha = radians(axis.angleDeg + (180 * k) / axis.count);
  const dx = length * Math.cos(alpha);
  const dy = length * Math.sin(alpha);
  return [
    { x: axis.center.x - dx, y: axis.center.y - dy },
    { x: axis.center.x + dx, y: axis.center.y + dy },
  ];
}

/** An angle's image under M, with 0 and 180 exact where the image is within 1e-9 of them. */
function imageAngle(m: Affine, deg: number): number {
  const theta = affineAngle(m, deg);
  if (Math.abs(theta - 180) <= 1e-9) return 180;
  if (theta <= 1e-9 || Math.abs(theta - 360) <= 1e-9) return 0;
  return theta;
}

const mod180 = (deg: number) => ((deg % 180) + 180) % 180;

/**
 * Stitch parameters carried by M: fill and quilt angles turn with it (kept
 * in [0, 180)); a fill's gradient flips its direction when the image angle
 * lies in [180, 360), its pattern angle, angle lines and guide curve move
 * along, and its guide path id is dropped (the caller puts back the guide
 * that fits). Other modes are unchanged.
 */
export function transformParams<P extends StitchParams>(params: P, m: Affine): P {
  if (params.mode !== 'fill' && params.mode !== 'quilt') return params;
  const theta = imageAngle(m, params.angleDeg);
  if (params.mode === 'quilt') return { ...params, angleDeg: mod180(theta) };
  const { guidePathId: _dropped, ...fill } = params as FillParams;
  const out: Record<string, unknown> = { ...fill, angleDeg: mod180(theta) };
  if (fill.gradient && theta >= 180) {
    const { reversed, ...gradient } = fill.gradient;
    out.gradient = reversed ? gradient : { ...gradient, reversed: true };
  }
  if (fill.patternAngleDeg !== undefined) out.patternAngleDeg = mod180(affineAngle(m, fill.patternAngleDeg));
  return mapFillPoints(out as unknown as FillParams, m) as unknown as P;
}

/** The fill with its guide curve and angle lines carried by M (what every transform of a fill moves along). */
export function mapFillPoints(fill: FillParams, m: Affine): FillParams {
  let out = fill;
  if (fill.guideCurve) out = { ...out, guideCurve: fill.guideCurve.map((p) => applyAffine(m, p)) };
  if (fill.fillAngleLines) out = { ...out, fillAngleLines: fill.fillAngleLines.map((l) => ({ start: applyAffine(m, l.start), end: applyAffine(m, l.end) })) };
  return out;
}

/** `params` with the guide path of `from`, when both are fills. */
export function keepGuide<P extends StitchParams>(params: P, from: StitchParams): P {
  if (params.mode !== 'fill' || from.mode !== 'fill') return params;
  const { guidePathId: _old, ...rest } = params;
  return (from.guidePathId === undefined ? rest : { ...rest, guidePathId: from.guidePathId }) as unknown as P;
}

/**
 * The object carried by M: every point and handle, the accumulated rotation,
 * the active and remembered parameters, and the stitch frame (M after the
 * old frame, so the copy stitches like the original, transformed).
 */
export function transformObject(object: DesignObject, m: Affine): DesignObject {
  const out: { -readonly [K in keyof DesignObject]: DesignObject[K] } = {
    ...object,
    path: mapPath(object.path, (p) => applyAffine(m, p)),
    rotationDeg: affineAngle(m, object.rotationDeg ?? 0),
    params: transformParams(object.params, m),
    stitchPlacement: composeAffine(m, object.stitchPlacement ?? IDENTITY_AFFINE),
  };
  if (object.paramsByMode) {
    out.paramsByMode = Object.fromEntries(Object.entries(object.paramsByMode).map(([mode, p]) => [mode, transformParams(p!, m)]));
  }
  return out;
}

const SOURCE_MODES: readonly string[] = ['fill', 'satin', 'running', 'quilt', 'applique', 'none'];

/**
 * Whether an object may be the source of linked copies: drawn (not a stitch
 * text glyph, registration mark or basting frame), unlocked, of a mode that
 * can be mirrored, and owned by no generator but a shape generator.
 */
export function canBeSymmetrySource(project: Pick<Project, 'generators'>, object: DesignObject): boolean {
  if (object.symmetry || object.stitchSource || object.registration || object.bastingFrame || object.locked) return false;
  if (!SOURCE_MODES.includes(object.params.mode)) return false;
  // A gradient partner's genId names its primary, not a generator.
  const generator = object.genId === undefined ? undefined : project.generators?.[object.genId];
  return generator === undefined || generator.kind === 'shape';
}

const COLLINEAR = 1e-8;
const MATCH = 1e-6;

/** Every anchor point followed by its present handles, sub-path by sub-path. */
function pathPoints(path: Path): Point[] {
  return path.subpaths.flatMap((s) => s.anchors.flatMap((a) => [a.p, ...(a.hIn ? [a.hIn] : []), ...(a.hOut ? [a.hOut] : [])]));
}

// (+ 0 turns a -0 into 0.)
const snapInteger = (v: number) => (Math.abs(v - Math.round(v)) <= 1e-12 ? Math.round(v) + 0 : v);

/**
 * The affine transform that carries every point and handle of path A onto
 * the matching one of B (within 1e-6), or nothing: the paths must have the
 * same structure, and three points of A that span the plane (or, when all
 * are collinear, two) fix it.
 */
export function similarityBetween(a: Path, b: Path): Affine | undefined {
  const sameShape =
    a.subpaths.length === b.subpaths.length &&
    a.subpaths.every((s, i) => s.closed === b.subpaths[i]!.closed && s.anchors.length === b.subpaths[i]!.anchors.length);
  const pa = pathPoints(a);
  const pb = pathPoints(b);
  if (!sameShape || pa.length !== pb.length || pa.length < 2) return undefined;
  const a0 = pa[0]!;
  const s = pa.findIndex((p) => Math.sqrt((p.x - a0.x) ** 2 + (p.y - a0.y) ** 2) > 1e-8);
  if (s < 0) return undefined;
  const as = pa[s]!;
  const i = pa.findIndex((p, k) => k > s && Math.abs((as.x - a0.x) * (p.y - a0.y) - (as.y - a0.y) * (p.x - a0.x)) >= COLLINEAR);
  const b0 = pb[0]!;
  const bs = pb[s]!;
  let m: Affine;
  if (i >= 0) {
    const frame = (p: Point, q: Point, r: Point): Affine => [q.x - p.x, q.y - p.y, r.x - p.x, r.y - p.y, p.x, p.y];
    try {
      m = composeAffine(frame(b0, bs, pb[i]!), invertAffine(frame(a0, as, pa[i]!)));
    } catch {
      return undefined;
    }
  } else {
    const [lx, ly, dx, dy] = [as.x - a0.x, as.y - a0.y, bs.x - b0.x, bs.y - b0.y];
    const n = lx * lx + ly * ly;
    const c = (lx * dx + ly * dy) / n;
    const p = (lx * dy - ly * dx) / n;
    m = [c, p, -p, c, b0.x - c * a0.x + p * a0.y, b0.y - p * a0.x - c * a0.y];
  }
  const snappedM = m.map(snapInteger) as unknown as Affine;
  const fits = pa.every((p, k) => {
    const q = applyAffine(snappedM, p);
    return Math.abs(q.x - pb[k]!.x) <= MATCH && Math.abs(q.y - pb[k]!.y) <= MATCH;
  });
  return fits ? snappedM : undefined;
}
