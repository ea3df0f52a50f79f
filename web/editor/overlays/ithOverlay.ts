// What the in-the-hoop overlay draws of an object in mode "ith": which kinds
// it can show, the seam outline with the openings left out, each opening's
// gap along its ring, the attached parts where their attachments put them,
// and the status chip that names the first validation issue of the project.
import { composeAffine } from '../../document/affine';
import type { DesignObject, Path, Point } from '../../document/model';
import type { IthIssue } from '../../document/ith/ithCheck';
import type { IthParams } from '../../document/model/params';
import { boundsCenter, hasBounds, pathBounds, rotation, transformPath, translation } from '../../document/paths/paths';
import { nearestOnPath } from '../../engine/geometry';
import { AVAILABLE_ITH_KINDS, type IthOpening } from '../../engine/ith';

/** The kinds whose construction lines the overlay shows; any other is drawn as its plain outline. */
export const isShownIthKind = (kind: unknown): boolean => (AVAILABLE_ITH_KINDS as readonly unknown[]).includes(kind);

/** Arc length at every point of a closed ring (the closing segment counted), the total last. */
function arcLengths(ring: readonly Point[]): number[] {
  const out = [0];
  for (let i = 1; i <= ring.length; i++) {
    const a = ring[i - 1]!,
      b = ring[i % ring.length]!;
    out.push(out[i - 1]! + Math.hypot(b.x - a.x, b.y - a.y));
  }
  return out;
}

/** The stretch of a closed ring from arc length s0 to s1 (either may lie beyond the start, by up to one lap). */
function stretch(ring: readonly Point[], s: readonly number[], s0: number, s1: number): Point[] {
  const total = s[s.length - 1]!;
  const at = (d: number): Point => {
    const u = ((d % total) + total) % total;
    let i = 1;
    while (i < s.length - 1 && s[i]! < u) i++;
    const a = ring[i - 1]!,
      b = ring[i % ring.length]!;
    const f = s[i]! > s[i - 1]! ? (u - s[i - 1]!) / (s[i]! - s[i - 1]!) : 0;
    return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f };
  };
  const pts = [at(s0)];
  for (let lap = -1; lap <= 1; lap++) {
    for (let i = 0; i < s.length - 1; i++) {
      const d = s[i]! + lap * total;
      if (d > s0 && d < s1) pts.push(ring[i]!);
    }
  }
  pts.push(at(s1));
  return pts;
}

/** An opening's gap along its ring: centred at `position` of the perimeter, `lengthMm` long. */
export function openingGap(ring: readonly Point[], o: Pick<IthOpening, 'position' | 'lengthMm'>): Point[] {
  if (ring.length < 2) return [];
  const s = arcLengths(ring);
  const total = s[s.length - 1]!;
  const len = Math.min(Math.max(o.lengthMm, 0), total);
  const mid = (((o.position % 1) + 1) % 1) * total;
  return stretch(ring, s, mid - len / 2, mid + len / 2);
}

/** The point of a closed ring at a fraction of its perimeter: where an opening's centre handle sits. */
export const ringPointAt = (ring: readonly Point[], position: number): Point | undefined => openingGap(ring, { position, lengthMm: 0 })[0];

/** The ring with its openings left out, as open pieces; the whole ring (closed) when it has none. */
export function seamPieces(ring: readonly Point[], openings: readonly Pick<IthOpening, 'position' | 'lengthMm'>[]): { points: Point[]; closed: boolean }[] {
  if (openings.length === 0 || ring.length < 2) return [{ points: [...ring], closed: true }];
  const s = arcLengths(ring);
  const total = s[s.length - 1]!;
  const gaps = openings
    .map((o) => {
      const mid = (((o.position % 1) + 1) % 1) * total;
      const half = Math.min(Math.max(o.lengthMm, 0), total) / 2;
      return [mid - half, mid + half] as const;
    })
    .sort((a, b) => a[0] - b[0]);
  const pieces: { points: Point[]; closed: boolean }[] = [];
  for (let i = 0; i < gaps.length; i++) {
    const from = gaps[i]![1];
    const to = i + 1 < gaps.length ? gaps[i + 1]![0] : gaps[0]![0] + total;
    if (to - from > 1e-6) pieces.push({ points: stretch(ring, s, from, to), closed: false });
  }
  return pieces;
}

export interface IthChip {
  readonly objectId: string;
  /** The object's name, or the numbered fallback's key and values. */
  readonly name: { text: string } | { key: string; values: { n: number } };
  readonly messageKey: string;
  /** The issue's own message, for the chip's title. */
  readonly titleKey: string;
  /** Objects with issues beyond the first. */
  readonly more: number;
}

const CHIP_MESSAGES: Record<string, string> = { 'ith.error.motifOutside': 'ith.motifs.status.partial', 'ith.error.overlap': 'ith.motifs.status.overlap' };

/** The status chip for the project's in-the-hoop issues, or null without any. */
export function ithChip(issues: readonly IthIssue[], objects: readonly DesignObject[]): IthChip | null {
  const first = issues[0];
  if (!first) return null;
  const index = objects.findIndex((o) => o.id === first.objectId);
  const object = objects[index];
  const others = new Set(issues.map((i) => i.objectId));
  others.delete(first.objectId);
  return {
    objectId: first.objectId,
    name: object?.name ? { text: object.name } : { key: 'compute.numberedObject', values: { n: (index < 0 ? 0 : index) + 1 } },
    messageKey: CHIP_MESSAGES[first.messageKey] ?? first.messageKey,
    titleKey: first.messageKey,
    more: others.size,
  };
}

/** The arc length along a closed ring of the ring point nearest to p. */
export function ringDistanceAt(ring: readonly Point[], p: Point): number {
  let best = Infinity,
    at = 0,
    s = 0;
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i]!,
      b = ring[(i + 1) % ring.length]!;
    const len = Math.hypot(b.x - a.x, b.y - a.y);
    const t = len > 0 ? Math.min(1, Math.max(0, ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (len * len))) : 0;
    const d = Math.hypot(a.x + (b.x - a.x) * t - p.x, a.y + (b.y - a.y) * t - p.y);
    if (d < best) [best, at] = [d, s + t * len];
    s += len;
  }
  return at;
}

export const ringLength = (ring: readonly Point[]): number => arcLengths(ring)[ring.length]!;

export type OpeningHandle = 'start' | 'end' | 'centre';

/**
 * An opening after dragging one of its handles to p: the centre sets the
 * position to the ring fraction nearest p; an end keeps the other end fixed
 * and sets the length to the distance along the ring from it to p (0.1 mm to
 * the ring's length less 0.1 mm), the position at the new middle.
 */
export function draggedOpening<O extends Pick<IthOpening, 'position' | 'lengthMm'>>(ring: readonly Point[], o: O, handle: OpeningHandle, p: Point): O {
  const total = ringLength(ring);
  if (!(total > 0.2)) return o;
  const wrap = (f: number) => ((f % 1) + 1) % 1;
  const at = ringDistanceAt(ring, p);
  if (handle === 'centre') return { ...o, position: wrap(at / total) };
  const mid = wrap(o.position) * total;
  const fixed = handle === 'start' ? mid + o.lengthMm / 2 : mid - o.lengthMm / 2;
  // Measured from the fixed end towards the dragged one, the way the opening runs.
  const along = handle === 'start' ? (((fixed - at) % total) + total) % total : (((at - fixed) % total) + total) % total;
  const lengthMm = Math.min(total - 0.1, Math.max(0.1, along));
  const middle = handle === 'start' ? fixed - lengthMm / 2 : fixed + lengthMm / 2;
  return { ...o, lengthMm, position: wrap(middle / total) };
}

/** An attached part's placement: where on the outline it is sewn on, and its turn. */
export interface IthAttachment {
  readonly partId: string;
  readonly position: Point;
  readonly angleDeg: number;
}

/** The attachments of an in-the-hoop record whose fields are usable, with their part objects. */
export function attachedParts(params: IthParams, objects: readonly DesignObject[]): { index: number; attachment: IthAttachment; part: DesignObject }[] {
  const byId = new Map(objects.map((o) => [o.id, o]));
  return (params.attachments ?? []).flatMap((raw, index) => {
    const a = raw as Partial<IthAttachment> | null;
    const part = typeof a?.partId === 'string' ? byId.get(a.partId) : undefined;
    const ok = part && a!.position && Number.isFinite(a!.position.x) && Number.isFinite(a!.position.y) && Number.isFinite(a!.angleDeg);
    return ok ? [{ index, attachment: a as IthAttachment, part: part! }] : [];
  });
}

/** A part's outline where its attachment puts it: the centre of its bounds on the attachment point, turned by the attachment's angle. */
export function attachedOutline(part: DesignObject, a: IthAttachment): Path {
  const b = pathBounds(part.path);
  if (!hasBounds(b)) return part.path;
  const c = boundsCenter(b);
  const m = composeAffine(rotation(a.angleDeg, a.position), translation(a.position.x - c.x, a.position.y - c.y));
  return transformPath(part.path, m);
}

/** The params with one attachment moved to the point of the outline nearest to `p`. */
export function draggedAttachment(params: IthParams, index: number, outline: Path, p: Point): IthParams {
  const at = nearestOnPath(outline, p);
  const list = [...(params.attachments ?? [])];
  const a = list[index] as IthAttachment | undefined;
  if (!at || !a) return params;
  list[index] = { ...a, position: at };
  return { ...params, attachments: list };
}
