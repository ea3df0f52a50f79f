// Path edits of the node tool, as pure functions of a path: moving anchors
// (with their handles), dragging a handle, inserting an anchor on a segment,
// deleting anchors within the sub-path minimums, toggling smooth and corner,
// opening a closed sub-path at an anchor and closing an open one by dragging
// an end onto the other.
import type { Anchor, Path, Point, SubPath } from '../../../document/model';

export interface NodeRef {
  readonly sub: number;
  readonly idx: number;
}

const add = (p: Point, d: Point): Point => ({ x: p.x + d.x, y: p.y + d.y });
const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
const dist = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

function withSub(path: Path, sub: number, next: SubPath | null): Path {
  const subpaths = next ? path.subpaths.map((s, i) => (i === sub ? next : s)) : path.subpaths.filter((_, i) => i !== sub);
  return { subpaths };
}

/** The anchors moved by d, handles along. */
export function moveAnchors(path: Path, refs: readonly NodeRef[], d: Point): Path {
  const moved = new Set(refs.map((r) => `${r.sub}:${r.idx}`));
  return {
    subpaths: path.subpaths.map((s, si) => ({
      closed: s.closed,
      anchors: s.anchors.map((a, i) =>
        moved.has(`${si}:${i}`) ? { p: add(a.p, d), hIn: a.hIn && add(a.hIn, d), hOut: a.hOut && add(a.hOut, d), smooth: a.smooth } : a,
      ),
    })),
  };
}

/**
 * One handle at `to`. Alt breaks the anchor into a corner; on a smooth anchor
 * the opposite handle turns with it, at its own length (Shift: the same length).
 */
export function dragHandle(path: Path, ref: NodeRef, side: 'in' | 'out', to: Point, opts: { alt: boolean; shift: boolean }): Path {
  const s = path.subpaths[ref.sub]!;
  const a = s.anchors[ref.idx]!;
  const otherKey = side === 'in' ? 'hOut' : 'hIn';
  const other = a[otherKey];
  let next: Anchor = { ...a, [side === 'in' ? 'hIn' : 'hOut']: to };
  if (opts.alt) next = { ...next, smooth: false };
  else if (a.smooth && other) {
    const len = opts.shift ? dist(to, a.p) : dist(other, a.p);
    const d = dist(to, a.p);
    const mirrored = d > 0 ? { x: a.p.x - ((to.x - a.p.x) / d) * len, y: a.p.y - ((to.y - a.p.y) / d) * len } : other;
    next = { ...next, [otherKey]: mirrored };
  }
  return withSub(path, ref.sub, { ...s, anchors: s.anchors.map((x, i) => (i === ref.idx ? next : x)) });
}

const segmentEnd = (s: SubPath, seg: number) => (seg + 1) % s.anchors.length;
const isCurve = (a: Anchor, b: Anchor) => !!(a.hOut || b.hIn);

function bezierAt(p0: Point, p1: Point, p2: Point, p3: Point, t: number): Point {
  const u = 1 - t;
  return {
    x: u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
    y: u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y,
  };
}

/** The point of segment `seg` (anchor seg to the next) at parameter t. */
export function segmentPoint(s: SubPath, seg: number, t: number): Point {
  const a = s.anchors[seg]!,
    b = s.anchors[segmentEnd(s, seg)]!;
  return isCurve(a, b) ? bezierAt(a.p, a.hOut ?? a.p, b.hIn ?? b.p, b.p, t) : lerp(a.p, b.p, t);
}

/** The segment and parameter nearest to p (33 samples per segment, refined on straight ones), with its distance. */
export function nearestSegment(path: Path, p: Point): { sub: number; seg: number; t: number; d: number } | null {
  let best: { sub: number; seg: number; t: number; d: number } | null = null;
  path.subpaths.forEach((s, sub) => {
    const n = s.closed ? s.anchors.length : s.anchors.length - 1;
    for (let seg = 0; seg < n; seg++) {
      const a = s.anchors[seg]!,
        b = s.anchors[segmentEnd(s, seg)]!;
      if (!isCurve(a, b)) {
        const dx = b.p.x - a.p.x,
          dy = b.p.y - a.p.y;
        const len2 = dx * dx + dy * dy;
        const t = len2 > 0 ? Math.min(1, Math.max(0, ((p.x - a.p.x) * dx + (p.y - a.p.y) * dy) / len2)) : 0;
        const d = dist(p, lerp(a.p, b.p, t));
        if (!best || d < best.d) best = { sub, seg, t, d };
        continue;
      }
      for (let k = 0; k <= 32; k++) {
        const t = k / 32;
        const d = dist(p, segmentPoint(s, seg, t));
        if (!best || d < best.d) best = { sub, seg, t, d };
      }
    }
  });
  return best;
}

/**
 * A new anchor on segment `seg` at t: a straight segment takes the point at
 * the smoothstep parameter t²(3 − 2t); a curve is split at t (de Casteljau),
 * the neighbours' handles shortened to match.
 */
export function insertAnchor(path: Path, sub: number, seg: number, t: number): { path: Path; idx: number } {
  const s = path.subpaths[sub]!;
  const j = segmentEnd(s, seg);
  const a = s.anchors[seg]!,
    b = s.anchors[j]!;
  let anchors: Anchor[];
  if (!isCurve(a, b)) {
    const st = t * t * (3 - 2 * t);
    anchors = [...s.anchors.slice(0, seg + 1), { p: lerp(a.p, b.p, st), hIn: null, hOut: null, smooth: false }, ...s.anchors.slice(seg + 1)];
  } else {
    const p1 = a.hOut ?? a.p,
      p2 = b.hIn ?? b.p;
    const q0 = lerp(a.p, p1, t),
      q1 = lerp(p1, p2, t),
      q2 = lerp(p2, b.p, t);
    const r0 = lerp(q0, q1, t),
      r1 = lerp(q1, q2, t);
    const m = lerp(r0, r1, t);
    const na: Anchor = { ...a, hOut: a.hOut ? q0 : null };
    const nb: Anchor = { ...b, hIn: b.hIn ? q2 : null };
    const mid: Anchor = { p: m, hIn: r0, hOut: r1, smooth: true };
    anchors = s.anchors.map((x, i) => (i === seg ? na : i === j ? nb : x));
    anchors.splice(seg + 1, 0, mid);
  }
  return { path: withSub(path, sub, { ...s, anchors }), idx: seg + 1 };
}

/** The anchors removed; a sub-path keeps 2 anchors (3 closed), or goes when others remain; the last sub-path keeps its minimum. */
export function deleteAnchors(path: Path, refs: readonly NodeRef[]): Path {
  const gone = new Set(refs.map((r) => `${r.sub}:${r.idx}`));
  const kept = path.subpaths.map((s, si) => {
    const min = s.closed ? 3 : 2;
    const left = s.anchors.filter((_, i) => !gone.has(`${si}:${i}`));
    return { s, min, left };
  });
  const whole = kept.filter((k) => k.left.length >= k.min);
  if (whole.length > 0) return { subpaths: whole.map((k) => ({ closed: k.s.closed, anchors: k.left })) };
  const first = kept[0];
  if (!first) return path;
  // Nothing would be left: the first sub-path keeps its minimum, refilled in order.
  const refill = [...first.left];
  for (const a of first.s.anchors) if (refill.length < first.min && !refill.includes(a)) refill.push(a);
  const order = new Map(first.s.anchors.map((a, i) => [a, i]));
  refill.sort((x, y) => order.get(x)! - order.get(y)!);
  return { subpaths: [{ closed: first.s.closed, anchors: refill }] };
}

/** Smooth to corner (handles dropped), or corner to smooth with handles along the neighbours' chord at a third of each distance. */
export function toggleSmooth(path: Path, ref: NodeRef): Path {
  const s = path.subpaths[ref.sub]!;
  const a = s.anchors[ref.idx]!;
  const n = s.anchors.length;
  let next: Anchor;
  if (a.smooth) next = { p: a.p, hIn: null, hOut: null, smooth: false };
  else {
    const prev = s.anchors[ref.idx > 0 ? ref.idx - 1 : s.closed ? n - 1 : ref.idx]!;
    const after = s.anchors[ref.idx < n - 1 ? ref.idx + 1 : s.closed ? 0 : ref.idx]!;
    const cx = after.p.x - prev.p.x,
      cy = after.p.y - prev.p.y;
    const c = Math.hypot(cx, cy) || 1;
    const u = { x: cx / c, y: cy / c };
    const back = dist(a.p, prev.p) / 3,
      ahead = dist(a.p, after.p) / 3;
    next = { p: a.p, hIn: { x: a.p.x - u.x * back, y: a.p.y - u.y * back }, hOut: { x: a.p.x + u.x * ahead, y: a.p.y + u.y * ahead }, smooth: true };
  }
  return withSub(path, ref.sub, { ...s, anchors: s.anchors.map((x, i) => (i === ref.idx ? next : x)) });
}

/** The closed sub-path opened at the anchor: it starts there and runs round back to a copy of it. Null when not closed. */
export function openAt(path: Path, ref: NodeRef): Path | null {
  const s = path.subpaths[ref.sub];
  if (!s?.closed) return null;
  const a = s.anchors;
  const rotated = [...a.slice(ref.idx), ...a.slice(0, ref.idx)];
  const start = rotated[0]!;
  return withSub(path, ref.sub, { closed: false, anchors: [{ ...start, hIn: null }, ...rotated.slice(1), { ...start, hOut: null }] });
}

/** An end of an open sub-path of 4 or more anchors dropped on its other end closes it, the dragged anchor removed. */
export function closeByDrag(path: Path, ref: NodeRef, tolMm: number): Path | null {
  const s = path.subpaths[ref.sub];
  if (!s || s.closed || s.anchors.length < 4) return null;
  const last = s.anchors.length - 1;
  if (ref.idx !== 0 && ref.idx !== last) return null;
  const other = s.anchors[ref.idx === 0 ? last : 0]!;
  const dragged = s.anchors[ref.idx]!;
  if (dist(dragged.p, other.p) > tolMm) return null;
  const anchors =
    ref.idx === 0 ? [...s.anchors.slice(1, last), { ...other, hOut: dragged.hOut }] : [{ ...other, hIn: dragged.hIn }, ...s.anchors.slice(1, last)];
  return withSub(path, ref.sub, { closed: true, anchors });
}
