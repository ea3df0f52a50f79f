// Pattern generators ("Muster"): a motif of one or more parts repeated around
// a pivot (radial) or along the line of a path object. The builder answers the
// pattern's objects, reusing the ids of the existing ones index by index, and
// gives each copy a rigid pose so the stitch engine can reuse one motif's
// stitches for every copy.
//
//   const objects = buildPatternObjects(genId, generator, generatorMembers(project, genId), line);
import { derivedRules } from '../derivedRules';
import type { Affine, DesignObject, PatternGenerator, PatternPart, PatternPose, Point } from '../model';
import type { FillParams, StitchParams } from '../model/params';
import { boundsCenter, mapPoint, objectBounds, rotation, scaling, transformPath } from '../paths/paths';
import { PolylineWalker } from '../../engine/geometry';
import { randomUuid } from '../../platform/uuid';

export const MAX_RADIAL_INSTANCES = 500;
const CORNER_DEG = 28;

export interface PatternLine {
  readonly points: readonly Point[];
  readonly closed: boolean;
}

const isPlainFill = (p: StitchParams, gen: PatternGenerator) =>
  p.mode === 'fill' && !p.guideCurve && !gen.rotateFill && p.pattern !== 'contour' && p.pattern !== 'meander';

/** Fill params carried through a placement: guide curve and angle lines mapped, the angle turned with `rotateFill`. */
function placeParams(params: StitchParams, m: Affine, turnDeg: number, rotateFill: boolean): StitchParams {
  if (params.mode !== 'fill') return params;
  const f: FillParams = {
    ...params,
    ...(params.guideCurve && { guideCurve: params.guideCurve.map((p) => mapPoint(m, p)) }),
    ...(params.fillAngleLines && { fillAngleLines: params.fillAngleLines.map((l) => ({ start: mapPoint(m, l.start), end: mapPoint(m, l.end) })) }),
  };
  if (!rotateFill || turnDeg === 0) return f;
  return { ...f, angleDeg: (((params.angleDeg - turnDeg) % 360) + 360) % 360 };
}

/** The pose of copy `instance` of part `part`, or nothing where the engine must stitch the copy itself. */
export function patternPoseFor(gen: PatternGenerator, instance: number, part: number, params: StitchParams, revision: string): PatternPose | null {
  if (params.mode === 'none') return null;
  if (instance > 0 && isPlainFill(params, gen)) return null;
  const count = Math.max(1, gen.count);
  const angle = ((gen.radial?.direction ?? 1) * instance * 2 * Math.PI) / count;
  const pivot = gen.radial?.pivot ?? { x: 0, y: 0 };
  const m = rotation((angle * 180) / Math.PI, pivot);
  return {
    part,
    angle,
    x: m[4],
    y: m[5],
    rigid: true,
    sourceRevision: revision,
    ...(gen.rotateFill && params.mode === 'fill' && { sourceAngleDeg: params.angleDeg }),
  };
}

const partsOf = (gen: PatternGenerator): readonly PatternPart[] => gen.parts ?? [{ path: gen.motif, colorId: gen.colorId, params: gen.params }];

/** Whether the polyline turns by at least 28° at some vertex. */
export function hasCorners(points: readonly Point[], closed: boolean): boolean {
  return cornersOf(points, closed).length > 0;
}

function cornersOf(points: readonly Point[], closed: boolean): { index: number; bisector: number }[] {
  const out: { index: number; bisector: number }[] = [];
  const n = points.length;
  for (let i = closed ? 0 : 1; i < (closed ? n : n - 1); i++) {
    const a = points[(i - 1 + n) % n]!,
      b = points[i]!,
      c = points[(i + 1) % n]!;
    const ux = b.x - a.x,
      uy = b.y - a.y,
      vx = c.x - b.x,
      vy = c.y - b.y;
    const lu = Math.hypot(ux, uy),
      lv = Math.hypot(vx, vy);
    if (lu === 0 || lv === 0) continue;
    const turn = Math.abs(Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy)) * (180 / Math.PI);
    if (turn >= CORNER_DEG) out.push({ index: i, bisector: Math.atan2(uy / lu + vy / lv, ux / lu + vx / lv) });
  }
  return out;
}

function cumulative(points: readonly Point[], closed: boolean): number[] {
  const cum = [0];
  const ring = closed ? [...points, points[0]!] : points;
  for (let i = 1; i < ring.length; i++) cum.push(cum[i - 1]! + Math.hypot(ring[i]!.x - ring[i - 1]!.x, ring[i]!.y - ring[i - 1]!.y));
  return cum;
}

interface Station {
  s: number;
  bisector?: number;
}

/** Where along the line the copies sit (arc lengths), corners first with `cornerFill`. */
function stations(gen: PatternGenerator, line: PatternLine, length: number): Station[] {
  const count = Math.floor(gen.count);
  const even = (): Station[] => {
    if (line.closed) return Array.from({ length: count }, (_, i) => ({ s: (i * length) / count }));
    if (count === 1) return [{ s: length / 2 }];
    return Array.from({ length: count }, (_, i) => ({ s: (i * length) / (count - 1) }));
  };
  if (!gen.cornerFill) return even();
  const cum = cumulative(line.points, line.closed);
  const corners = cornersOf(line.points, line.closed).map((c) => ({ s: cum[c.index]!, bisector: c.bisector }));
  if (corners.length === 0) return even();
  if (count <= corners.length) return corners.slice(0, count);
  const marks = corners.map((c) => c.s);
  const stretches: [number, number][] = [];
  if (line.closed) marks.forEach((m, i) => stretches.push([m, i + 1 < marks.length ? marks[i + 1]! : marks[0]! + length]));
  else {
    stretches.push([0, marks[0]!]);
    marks.forEach((m, i) => stretches.push([m, i + 1 < marks.length ? marks[i + 1]! : length]));
  }
  const remaining = count - corners.length;
  const total = stretches.reduce((n, [a, b]) => n + (b - a), 0);
  const quotas = stretches.map(([a, b]) => (total > 0 ? ((b - a) / total) * remaining : 0));
  const shares = quotas.map(Math.floor);
  const order = quotas.map((q, i) => ({ r: q - Math.floor(q), i })).sort((x, y) => y.r - x.r || x.i - y.i);
  for (let k = 0; k < remaining - shares.reduce((n, v) => n + v, 0); k++) shares[order[k]!.i]!++;
  const out: Station[] = [...corners];
  stretches.forEach(([a, b], i) => {
    for (let j = 0; j < shares[i]!; j++) out.push({ s: (a + ((b - a) * (j + 1)) / (shares[i]! + 1)) % (line.closed ? length : Infinity) });
  });
  return out.sort((x, y) => x.s - y.s);
}

function baseObject(existing: DesignObject | undefined, genId: string, name: string, part: PatternPart): DesignObject {
  return {
    ...(existing?.stopAfter && { stopAfter: true as const }),
    id: existing?.id ?? randomUuid(),
    name,
    colorId: existing?.colorId ?? part.colorId,
    path: part.path,
    params: part.params,
    visible: true,
    locked: false,
    groupId: genId,
    genId,
  };
}

/** The pattern's objects in instance-major order; empty when it yields none. */
export function buildPatternObjects(genId: string, gen: PatternGenerator, existing: readonly DesignObject[], line: PatternLine | null): DesignObject[] {
  derivedRules().clearMotifParts(genId);
  return gen.radial ? buildRadial(genId, gen, existing) : buildAlongPath(genId, gen, existing, line);
}

function buildRadial(genId: string, gen: PatternGenerator, existing: readonly DesignObject[]): DesignObject[] {
  const radial = gen.radial!;
  if (gen.count < 1 || !(radial.baseSizeMm > 0)) return [];
  const parts = partsOf(gen);
  const center = boundsCenter(objectBounds(parts));
  const scale = gen.motifSizeMm / radial.baseSizeMm;
  const sized = parts.map((p) => {
    if (scale === 1) return p;
    const m = scaling(scale, scale, center);
    return { ...p, path: transformPath(p.path, m), params: placeParams(p.params, m, 0, false) };
  });
  const revisions = sized.map((p, v) => {
    const revision = randomUuid();
    derivedRules().storeMotifPart(genId, v, p.path, p.params, revision);
    return revision;
  });
  const out: DesignObject[] = [];
  const instances = Math.min(MAX_RADIAL_INSTANCES, Math.floor(gen.count));
  for (let k = 0; k < instances; k++) {
    const deg = ((radial.direction ?? 1) * k * 360) / gen.count;
    const m = rotation(deg, radial.pivot);
    sized.forEach((part, v) => {
      const index = k * sized.length + v;
      const old = existing[index];
      // Instance 0 keeps its object as it is, apart from a new motif size.
      const path = k === 0 ? part.path : transformPath(part.path, m);
      const params = k === 0 ? part.params : placeParams(part.params, m, deg, gen.rotateFill === true);
      const name = old?.name ?? `${existing[v]?.name ?? String(v + 1)}${k > 0 ? ` (${k + 1})` : ''}`;
      const base = k === 0 && old ? old : baseObject(old, genId, name, part);
      const pose = patternPoseFor(gen, k, v, params, revisions[v]!);
      const { patternPose: _p, ...rest } = {
        ...base,
        name,
        colorId: old?.colorId ?? part.colorId,
        visible: old?.visible ?? true,
        locked: old?.locked ?? false,
        path,
        params,
        groupId: genId,
        genId,
      };
      out.push(pose ? { ...rest, patternPose: pose } : rest);
    });
  }
  return out;
}

function buildAlongPath(genId: string, gen: PatternGenerator, existing: readonly DesignObject[], line: PatternLine | null): DesignObject[] {
  if (!line || line.points.length < 2 || gen.count < 1) return [];
  const walker = new PolylineWalker(line.points, line.closed);
  try {
    const length = walker.length;
    if (!(length > 0)) return [];
    const rules = derivedRules();
    const parts = partsOf(gen).map((p) => {
      let path = p.path;
      if (p.shape) {
        const outline = rules.shapeGeneratorPath(p.shape);
        if (outline) {
          const b = objectBounds([{ path: outline }]);
          const h = b.maxY - b.minY || 1;
          const c = boundsCenter(b);
          path = transformPath(outline, [1 / h, 0, 0, 1 / h, -c.x / h, -c.y / h]);
        }
      }
      const m = scaling(gen.motifSizeMm, gen.motifSizeMm, { x: 0, y: 0 });
      return { ...p, path: transformPath(path, m), params: placeParams(p.params, m, 0, false) };
    });
    parts.forEach((p, v) => rules.storeMotifPart(genId, v, p.path, p.params, randomUuid()));
    const places = stations(gen, line, length);
    const out: DesignObject[] = [];
    let firstTurn: number | null = null;
    places.forEach((station, i) => {
      const { p, tangent } = walker.at(station.s);
      const offset = gen.pathOffsetMm ?? 0;
      const at = { x: p.x - tangent.y * offset, y: p.y + tangent.x * offset };
      const along = gen.rotate ? (station.bisector ?? Math.atan2(tangent.y, tangent.x)) : 0;
      const turn = along + (((gen.pitchDeg ?? 0) + i * (gen.rotateStepDeg ?? 0)) * Math.PI) / 180;
      firstTurn ??= turn;
      const deg = (turn * 180) / Math.PI;
      const m = [...rotation(deg, { x: 0, y: 0 })] as unknown as [number, number, number, number, number, number];
      m[4] = at.x;
      m[5] = at.y;
      parts.forEach((part, v) => {
        const index = i * parts.length + v;
        const old = existing[index];
        const name = parts.length > 1 ? `Muster ${i + 1}.${v + 1}` : `Muster ${i + 1}`;
        const params = placeParams(part.params, m, ((turn - firstTurn!) * 180) / Math.PI, gen.rotateFill === true);
        const object = { ...baseObject(old, genId, name, part), path: transformPath(part.path, m), params };
        const posed = part.params.mode !== 'none' && !(isPlainFill(part.params, gen) && Math.abs(turn) > 0);
        out.push(posed ? { ...object, patternPose: { part: v, angle: turn, x: at.x, y: at.y, rigid: true } } : object);
      });
    });
    return out;
  } finally {
    walker.dispose();
  }
}
