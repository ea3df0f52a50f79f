// SVG path data of a design path (millimetres): the one path writer for the
// canvas, previews, drafts and the outline export.
//
// Numbers are rounded to 3 decimals without trailing zeros ("-0" is "0").
// A segment is "L" when neither end has a handle on it, else "C" with the
// missing handle taken as its anchor; a closed sub-path ends in "Z", which
// also draws its straight closing segment. Empty sub-paths are left out.
//
//   pathData(object.path);   // "M 0 0 L 10 0 C 12 0 12 5 10 5 Z"
import type { Anchor, Path, Point } from '../model';

/** A number as the path writer prints it: at most 3 decimals, no trailing zeros, no "-0". */
export function pathNumber(value: number): string {
  const rounded = Math.round(value * 1000) / 1000;
  return rounded === 0 ? '0' : String(rounded);
}

const xy = (q: Point) => `${pathNumber(q.x)} ${pathNumber(q.y)}`;

const curved = (from: Anchor, to: Anchor) => Boolean(from.hOut || to.hIn);

const segment = (from: Anchor, to: Anchor) => (curved(from, to) ? `C ${xy(from.hOut ?? from.p)} ${xy(to.hIn ?? to.p)} ${xy(to.p)}` : `L ${xy(to.p)}`);

// Paths are immutable records, so the text is kept per record: a preview
// that redraws hundreds of outlines every frame builds each text once.
const cache = new WeakMap<Path, string>();

export function pathData(path: Path): string {
  let d = cache.get(path);
  if (d === undefined) {
    d = build(path);
    cache.set(path, d);
  }
  return d;
}

function build(path: Path): string {
  const parts: string[] = [];
  for (const sp of path.subpaths) {
    const a = sp.anchors;
    if (a.length === 0) continue;
    const words = [`M ${xy(a[0]!.p)}`];
    for (let i = 1; i < a.length; i++) words.push(segment(a[i - 1]!, a[i]!));
    if (sp.closed) {
      const last = a[a.length - 1]!;
      if (curved(last, a[0]!)) words.push(segment(last, a[0]!));
      words.push('Z');
    }
    parts.push(words.join(' '));
  }
  return parts.join(' ');
}
