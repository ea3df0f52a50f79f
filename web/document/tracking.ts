// Consistency services the commit step runs on every edit, each comparing the
// project before and after: rotations follow turned outlines, gradient fills
// keep exactly one partner, edited radial patterns dissolve, stitch text
// follows its moved letters and text on closed paths keeps its anchor.
//
// Each answers its input project itself when nothing changes, so the commit
// step and the caches downstream can skip by identity.
//
//   let next = followRotations(before, after);
//   next = ensureGradientPartners(next);
import { affineAngle } from './affine';
import { PolylineWalker } from '../engine/geometry';
import { derivedRules } from './derivedRules';
import type { Affine, DesignObject, Path, PatternGenerator, Point, Project, TextGenerator } from './model';
import type { FillParams } from './model/params';
import { affineBetween, affineFits, affineOfTriangles, fittedAffine, flattenPath, mapPoint, mirrors } from './paths/paths';
import { detachFromGenerator, findObject, mapObjects, objectsById, withGenerator } from './projectRecords';

const PARTNER_SUFFIX = '~verlauf2';

const normalizeDeg = (deg: number) => {
  const d = ((deg % 360) + 360) % 360;
  return d < 1e-8 || 360 - d < 1e-8 ? 0 : d;
};

/**
 * Objects whose outline was turned by the edit (and whose rotation the edit
 * did not set itself) get the direction of their old rotation under the
 * mapping between the old and the new outline.
 */
export function followRotations(before: Project, after: Project): Project {
  if (before.objects === after.objects) return after;
  const old = objectsById(before.objects);
  return mapObjects(after, (o) => {
    const prev = old.get(o.id);
    if (!prev || prev === o) return o;
    const oldDeg = prev.rotationDeg ?? 0;
    if (o.rotationDeg !== undefined && o.rotationDeg !== prev.rotationDeg) return o;
    const current = o.rotationDeg ?? 0;
    const unchanged = (deg: number) => Math.abs(deg - current) <= 1e-7 && (o.rotationDeg !== undefined || Math.abs(deg) <= 1e-7);
    let deg = normalizeDeg(oldDeg);
    if (o.path !== prev.path) {
      // Checking the mapping on every anchor only matters when it would turn
      // the rotation: a whole design moved keeps its rotations cheaply.
      const m = fittedAffine(prev.path, o.path);
      const turned = m && normalizeDeg(affineAngle(m, oldDeg));
      if (turned !== null && !unchanged(turned) && affineFits(m!, prev.path, o.path)) deg = turned;
    }
    return unchanged(deg) ? o : { ...o, rotationDeg: deg };
  });
}

const gradientOf = (o: DesignObject) => (o.params.mode === 'fill' ? o.params.gradient : undefined);

/** The object without `gradient` in its fill params. */
export function stripGradient(object: DesignObject): DesignObject {
  if (object.params.mode !== 'fill' || !object.params.gradient) return object;
  const { gradient: _g, ...params } = object.params;
  return { ...object, params: params as FillParams };
}

function partnerOf(primary: DesignObject, id: string, visible: boolean, locked: boolean): DesignObject {
  const params = primary.params as FillParams;
  return {
    id,
    name: primary.name,
    colorId: params.gradient!.colorId,
    path: primary.path,
    params: { ...params, gradient: { ...params.gradient!, part: 2 } },
    visible,
    locked,
    genId: primary.id,
  };
}

const samePartner = (a: DesignObject, b: DesignObject) =>
  a.name === b.name &&
  a.path === b.path &&
  a.colorId === b.colorId &&
  a.visible === b.visible &&
  a.locked === b.locked &&
  a.genId === b.genId &&
  Object.keys(a).length === Object.keys(b).length &&
  JSON.stringify(a.params) === JSON.stringify(b.params);

/** Every gradient fill followed by exactly one partner carrying its second colour; orphaned partners dropped. */
export function ensureGradientPartners(project: Project): Project {
  if (!project.objects.some((o) => gradientOf(o) !== undefined)) return project;
  const byId = objectsById(project.objects);
  const isPrimary = (o: DesignObject | undefined) => !!o && gradientOf(o) !== undefined && gradientOf(o)!.part !== 2;
  const partnered = new Set<string>();
  for (const o of project.objects) if (gradientOf(o)?.part === 2 && o.genId && isPrimary(byId.get(o.genId))) partnered.add(o.genId);
  const kept = new Set<string>();
  const out: DesignObject[] = [];
  let changed = false;
  for (const o of project.objects) {
    if (gradientOf(o)?.part === 2) {
      const primary = o.genId ? byId.get(o.genId) : undefined;
      if (!primary || !isPrimary(primary) || kept.has(primary.id)) {
        changed = true;
        continue;
      }
      kept.add(primary.id);
      const rebuilt = partnerOf(primary, o.id, o.visible, o.locked);
      if (samePartner(rebuilt, o)) out.push(o);
      else {
        out.push(rebuilt);
        changed = true;
      }
      continue;
    }
    out.push(o);
    if (isPrimary(o) && !partnered.has(o.id)) {
      out.push(partnerOf(o, o.id + PARTNER_SUFFIX, o.visible, false));
      changed = true;
    }
  }
  return changed ? { ...project, objects: out } : project;
}

const isRadial = (g: unknown): g is PatternGenerator => (g as PatternGenerator | undefined)?.kind === 'pattern' && !!(g as PatternGenerator).radial;

/** Radial patterns whose members the edit changed one by one are dissolved; their members become plain objects. */
export function dissolveEditedRadials(before: Project, after: Project): Project {
  if (before.objects === after.objects || !after.generators) return after;
  let out = after;
  const now = objectsById(after.objects);
  for (const [id, gen] of Object.entries(after.generators)) {
    if (!isRadial(gen) || before.generators?.[id] !== gen) continue;
    const edited = before.objects.some((o) => {
      if (o.genId !== id) return false;
      const n = now.get(o.id);
      return !n || n.genId !== id || n.path !== o.path || n.params !== o.params;
    });
    if (!edited) continue;
    out = withGenerator(out, id, undefined);
    out = mapObjects(out, (o) => (o.genId === id ? detachFromGenerator(o, true) : o));
  }
  return out;
}

type TextRecord = TextGenerator & { pathId?: string; origin?: Point; rotationDeg?: number; mirrorY?: boolean; pathAnchor?: Point };

function frameOf(o: DesignObject): Point[] | null {
  const first = o.stitchSource?.frameSubpath;
  if (first === undefined) return null;
  const pts = [0, 1, 2].map((k) => o.path.subpaths[first + k]?.anchors[0]?.p);
  return pts.every((p) => p !== undefined) ? (pts as Point[]) : null;
}

/** Stitch text without a path whose letters moved together takes their move into its frame. */
export function trackStitchTextFrames(before: Project, after: Project): Project {
  if (before.objects === after.objects || !after.generators) return after;
  let out = after;
  for (const [id, g] of Object.entries(after.generators)) {
    const gen = g as TextRecord;
    if (gen.kind !== 'stitch-text' || gen.pathId || before.generators?.[id] !== g) continue;
    const olds = before.objects.filter((o) => o.genId === id);
    const news = after.objects.filter((o) => o.genId === id);
    if (olds.length === 0 || olds.length !== news.length) continue;
    const of = frameOf(olds[0]!),
      nf = frameOf(news[0]!);
    const m = of && nf && affineOfTriangles(of, nf);
    if (!m || [1, 0, 0, 1, 0, 0].reduce((sum, v, i) => sum + Math.abs(m[i]! - v), 0) < 1e-8) continue;
    const fits = olds.every((o, i) => {
      const a = frameOf(o),
        b = frameOf(news[i]!);
      return !!a && !!b && a.every((p, k) => Math.hypot(mapPoint(m, p).x - b[k]!.x, mapPoint(m, p).y - b[k]!.y) <= 1e-5);
    });
    if (!fits) continue;
    const origin = gen.origin ?? { x: 0, y: 0 };
    const next: TextRecord = {
      ...gen,
      origin: mapPoint(m, origin),
      rotationDeg: affineAngle(m, gen.rotationDeg ?? 0),
      ...(mirrors(m) && { mirrorY: !gen.mirrorY }),
    };
    out = withGenerator(out, id, next);
  }
  return out;
}

function closedLine(project: Project, pathId: string | undefined): Point[] | null {
  const o = pathId ? findObject(project, pathId) : undefined;
  if (!o) return null;
  const first = flattenPath(o.path, 0.2)[0];
  return o.path.subpaths[0]?.closed && first && first.length >= 3 ? first : null;
}

/**
 * Text on a closed path keeps its anchor where the path moved or was
 * reshaped; answers the generators whose letters must be laid out again.
 */
export function trackTextAnchors(before: Project, after: Project): { project: Project; reflow: string[] } {
  const reflow: string[] = [];
  if (!after.generators) return { project: after, reflow };
  const rules = derivedRules();
  let out = after;
  for (const [id, g] of Object.entries(after.generators)) {
    const gen = g as TextRecord;
    if ((gen.kind !== 'text' && gen.kind !== 'stitch-text') || !gen.pathId) continue;
    const line = closedLine(after, gen.pathId);
    if (!line) continue;
    const oldGen = before.generators?.[id] as TextRecord | undefined;
    const samePath = oldGen?.pathId === gen.pathId;
    const oldPathObject = samePath ? findObject(before, gen.pathId) : undefined;
    const newPathObject = findObject(after, gen.pathId)!;
    if (samePath && oldPathObject?.path === newPathObject.path && gen.pathAnchor) continue;
    let anchor: Point;
    let sitRight = false;
    if (samePath && oldPathObject) {
      const oldLine = closedLine(before, gen.pathId);
      const oldAnchor = oldGen!.pathAnchor ?? defaultStart(gen.kind, oldPathObject.path, oldLine);
      const m = affineBetween(oldPathObject.path, newPathObject.path);
      anchor = m ? mapPoint(m, oldAnchor) : oldAnchor;
      if (m) sitRight = lettersFollow(before, after, id, m);
    } else {
      anchor = gen.pathAnchor ?? defaultStart(gen.kind, newPathObject.path, line);
    }
    const projected = pointAtArc(line, rules.arcPositionOnClosedPath(line, anchor));
    if (gen.pathAnchor && Math.hypot(projected.x - gen.pathAnchor.x, projected.y - gen.pathAnchor.y) <= 1e-8) continue;
    out = withGenerator(out, id, { ...gen, pathAnchor: projected });
    if (!sitRight) reflow.push(id);
  }
  return { project: out, reflow };
}

/**
 * Where text on a closed guide starts when it has no anchor yet: stitch text
 * at the guide's first point, outline text in the middle of its lowest run.
 */
function defaultStart(kind: TextRecord['kind'], path: Path, line: readonly Point[] | null): Point {
  if (kind === 'stitch-text' || !line) return path.subpaths[0]!.anchors[0]!.p;
  return derivedRules().closedPathBaseAnchor(line);
}

/** The point at arc length s of the closed polyline. */
function pointAtArc(line: readonly Point[], s: number): Point {
  const walker = new PolylineWalker(line, true);
  try {
    return walker.at(s).p;
  } finally {
    walker.dispose();
  }
}

/** Whether every letter of the generator moved by the same mapping as its path. */
function lettersFollow(before: Project, after: Project, genId: string, m: Affine): boolean {
  const olds = before.objects.filter((o) => o.genId === genId);
  const now = objectsById(after.objects);
  return olds.every((o) => {
    const n = now.get(o.id);
    const letter = n && affineBetween(o.path, n.path);
    if (!letter) return false;
    return [
      { x: 0, y: 0 },
      { x: 1, y: 0 },
      { x: 0, y: 1 },
    ].every((p) => {
      const a = mapPoint(m, p),
        b = mapPoint(letter, p);
      return Math.abs(a.x - b.x) <= 1e-6 && Math.abs(a.y - b.y) <= 1e-6;
    });
  });
}
