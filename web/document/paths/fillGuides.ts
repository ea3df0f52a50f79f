// Fill guides: a path object that steers the rows of a fill. Binding a guide
// copies its line into the fill's params (`guideCurve`), so the stitch engine
// needs no lookup; the curves are refreshed whenever the guide object changes.
// Also the check of a guide against its fill and the derivation of a guide
// from the fill's own shape.
//
//   let next = bindFillGuide(project, fillId, guideId);
//   next = refreshGuideCurves(next, new Set([guideId]));
//   const issue = checkFillGuide(rings, guide.path);   // null, or why the guide cannot steer
import { derivedRules } from '../derivedRules';
import { freehandToPath } from './freehand';
import type { DesignObject, Path, Point, Project } from '../model';
import type { FillParams } from '../model/params';
import { flattenPath, pathLine, polylineLength } from './paths';
import { findObject, mapFillParams, mapObjects, withField } from '../projectRecords';
import { RingIndex } from '../../engine/geometry';

export type GuideIssue =
  { kind: 'tooShort' } | { kind: 'closed' } | { kind: 'corner'; at: Point; angleDeg: number } | { kind: 'tight'; at: Point; radiusMm: number; reachMm: number };

export type GuideDerivation = { ok: true; path: Path; lengthMm: number } | { ok: false; reason: 'tooSmall' | 'round' | 'branched' | 'unstable' };

const isFill = (o: DesignObject | undefined): o is DesignObject & { params: FillParams } => o?.params.mode === 'fill';

/** The fill object with its guide bound: `guidePathId` and `guideCurve` set, `guideDerived` as given. */
function withGuide(o: DesignObject, guideId: string, curve: Point[], derived: boolean): DesignObject {
  const params = withField({ ...(o.params as FillParams), guidePathId: guideId, guideCurve: curve }, 'guideDerived', derived ? true : undefined);
  return { ...o, params };
}

export function bindFillGuide(project: Project, fillId: string, guideId: string): Project {
  if (fillId === guideId) return project;
  const fill = findObject(project, fillId);
  const guide = findObject(project, guideId);
  const line = guide && pathLine(guide.path);
  if (!isFill(fill) || !line) return project;
  return mapObjects(project, (o) => (o.id === fillId ? withGuide(o, guideId, line, false) : o));
}

export function unbindFillGuide(project: Project, fillId: string): Project {
  const fill = findObject(project, fillId);
  if (!isFill(fill)) return project;
  const { guidePathId: _a, guideCurve: _b, guideDerived: _c, ...rest } = fill.params;
  if (rest === fill.params || Object.keys(rest).length === Object.keys(fill.params).length) return project;
  return mapObjects(project, (o) => (o.id === fillId ? { ...o, params: rest as FillParams } : o));
}

/** Appends the guide object (unlocked) and binds it to the fill as a derived guide. */
export function addFillGuideCurve(project: Project, fillId: string, guide: DesignObject): Project {
  const fill = findObject(project, fillId);
  const line = pathLine(guide.path);
  if (!isFill(fill) || !line) return project;
  const objects = project.objects.map((o) => (o.id === fillId ? withGuide(o, guide.id, line, true) : o));
  return { ...project, objects: [...objects, { ...guide, locked: false }] };
}

/** Fills bound to one of the guide objects take the guide's current line; `dropDerived` also clears `guideDerived`. */
export function refreshGuideCurves(project: Project, guideIds: ReadonlySet<string>, dropDerived = false): Project {
  if (guideIds.size === 0) return project;
  const lines = new Map<string, Point[] | null>();
  const lineOf = (id: string) => {
    if (!lines.has(id)) {
      const g = findObject(project, id);
      lines.set(id, g ? pathLine(g.path) : null);
    }
    return lines.get(id)!;
  };
  return mapObjects(project, (o) =>
    mapFillParams(o, (p) => {
      if (!p.guidePathId || !guideIds.has(p.guidePathId)) return p;
      const line = lineOf(p.guidePathId);
      if (!line) return p;
      const next = { ...p, guideCurve: line };
      return dropDerived ? withField(next, 'guideDerived', undefined) : next;
    }),
  );
}

/** Fill records pointing at a removed guide lose `guidePathId`; their curve stays. */
export function unbindRemovedGuides(project: Project, removed: ReadonlySet<string>): Project {
  if (removed.size === 0) return project;
  return mapObjects(project, (o) => mapFillParams(o, (p) => (p.guidePathId && removed.has(p.guidePathId) ? withField(p, 'guidePathId', undefined) : p)));
}

const dir = (a: Point, b: Point) => Math.atan2(b.y - a.y, b.x - a.x);
const turnDeg = (a: number, b: number) => {
  let d = Math.abs(((b - a) * 180) / Math.PI) % 360;
  if (d > 180) d = 360 - d;
  return d;
};

/** Why the guide cannot steer a fill of these rings, or null when it can. */
export function checkFillGuide(rings: Point[][], guide: Path): GuideIssue | null {
  const sub = guide.subpaths[0];
  if (!sub || sub.anchors.length < 2) return { kind: 'tooShort' };
  if (sub.closed) return { kind: 'closed' };
  const anchors = sub.anchors;
  for (let i = 1; i + 1 < anchors.length && anchors.length >= 3; i++) {
    const a = anchors[i]!;
    const incoming = dir(a.hIn ?? anchors[i - 1]!.p, a.p);
    const outgoing = dir(a.p, a.hOut ?? anchors[i + 1]!.p);
    const angle = turnDeg(incoming, outgoing);
    if (angle > 8) return { kind: 'corner', at: a.p, angleDeg: angle };
  }
  const flat = flattenPath({ subpaths: [sub] }, 0.02)[0] ?? [];
  const length = polylineLength(flat);
  const samples = flat.length >= 2 ? samplesEvery(flat, 0.4) : [];
  if (samples.length < 3 || length < 1) return { kind: 'tooShort' };
  const usable = rings.filter((r) => r.length >= 3);
  if (usable.length === 0) return null;
  const far = Math.max(...usable.flat().map((p) => Math.hypot(p.x, p.y)));
  const index = new RingIndex(usable);
  try {
    return tightestBend(samples, (p) => index.contains(p), far);
  } finally {
    index.dispose();
  }
}

/** The sample where the guide bends tighter than the fill reaches on the inside of the bend. */
function tightestBend(samples: Point[], inside: (p: Point) => boolean, far: number): GuideIssue | null {
  let tight: { kind: 'tight'; at: Point; radiusMm: number; reachMm: number } | null = null;
  for (let i = 3; i + 3 < samples.length; i++) {
    const h = samples[i - 3]!,
      d = samples[i]!,
      f = samples[i + 3]!;
    if (!inside(d)) continue;
    const twiceArea = Math.abs((d.x - h.x) * (f.y - h.y) - (f.x - h.x) * (d.y - h.y));
    if (twiceArea < 1e-9) continue;
    const radius = (Math.hypot(d.x - h.x, d.y - h.y) * Math.hypot(f.x - d.x, f.y - d.y) * Math.hypot(h.x - f.x, h.y - f.y)) / (2 * twiceArea);
    const mx = (h.x + f.x) / 2 - d.x,
      my = (h.y + f.y) / 2 - d.y;
    const ml = Math.hypot(mx, my);
    if (ml === 0) continue;
    const ux = mx / ml,
      uy = my / ml;
    if (!inside({ x: d.x + ux * radius, y: d.y + uy * radius })) continue;
    const limit = Math.min(2 * far, 4 * radius + 4);
    let reach = 0;
    while (reach < limit && inside({ x: d.x + ux * (reach + 0.25), y: d.y + uy * (reach + 0.25) })) reach += 0.25;
    if (!tight || radius < tight.radiusMm) tight = { kind: 'tight', at: d, radiusMm: radius, reachMm: reach };
  }
  return tight;
}

/** Points every `spacing` mm along the polyline, plus its last point. */
function samplesEvery(points: Point[], spacing: number): Point[] {
  const out: Point[] = [points[0]!];
  let carry = 0;
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1]!,
      b = points[i]!;
    const len = Math.hypot(b.x - a.x, b.y - a.y);
    let t = spacing - carry;
    while (t <= len) {
      out.push({ x: a.x + ((b.x - a.x) * t) / len, y: a.y + ((b.y - a.y) * t) / len });
      t += spacing;
    }
    carry = len - (t - spacing);
  }
  const last = points.at(-1)!;
  const tail = out.at(-1)!;
  if (Math.hypot(last.x - tail.x, last.y - tail.y) > 1e-9) out.push(last);
  return out;
}

/** A guide won from the fill's own shape: the smoothed main centre line, or why there is none. */
export function deriveFillGuide(rings: Point[][]): GuideDerivation {
  const usable = rings.filter((r) => r.length >= 3);
  if (usable.length === 0) return { ok: false, reason: 'tooSmall' };
  const all = usable.flat();
  const side = Math.max(
    Math.max(...all.map((p) => p.x)) - Math.min(...all.map((p) => p.x)),
    Math.max(...all.map((p) => p.y)) - Math.min(...all.map((p) => p.y)),
  );
  const pixelsPerMm = side === 0 ? 8 : Math.min(8, Math.max(2, 1200 / side));
  const branches = (derivedRules().centerLines(usable, pixelsPerMm) ?? []).filter((b) => b.points.length >= 2);
  if (branches.length === 0) return { ok: false, reason: 'round' };
  const measured = branches.map((b) => ({ ...b, length: polylineLength(b.points) })).sort((a, b) => b.length - a.length);
  const longest = measured[0]!;
  const total = measured.reduce((n, b) => n + b.length, 0);
  if (longest.length < 4) return { ok: false, reason: 'tooSmall' };
  if (longest.length < 0.6 * total) return { ok: false, reason: 'branched' };
  if (longest.meanWidthMm > 0 && longest.length < 5 * longest.meanWidthMm) return { ok: false, reason: 'round' };
  const path = freehandToPath(longest.points, { smoothing: 0.25, autoClose: false });
  if (!path) return { ok: false, reason: 'unstable' };
  const issue = checkFillGuide(usable, path);
  if (issue && issue.kind !== 'tight') return { ok: false, reason: 'unstable' };
  return { ok: true, path, lengthMm: polylineLength(flattenPath(path, 0.1)[0] ?? []) };
}
