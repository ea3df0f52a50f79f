// SVG path data of a design path (millimetres), for outlines, previews and drafts.
import type { Anchor, Path } from '../../document/model';

const segment = (from: Anchor, to: Anchor) =>
  from.hOut || to.hIn
    ? `C ${(from.hOut ?? from.p).x} ${(from.hOut ?? from.p).y} ${(to.hIn ?? to.p).x} ${(to.hIn ?? to.p).y} ${to.p.x} ${to.p.y}`
    : `L ${to.p.x} ${to.p.y}`;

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
  return path.subpaths
    .map((sp) => {
      const a = sp.anchors;
      if (a.length === 0) return '';
      let d = `M ${a[0]!.p.x} ${a[0]!.p.y}`;
      for (let i = 1; i < a.length; i++) d += ' ' + segment(a[i - 1]!, a[i]!);
      if (sp.closed) d += ' ' + segment(a[a.length - 1]!, a[0]!) + ' Z';
      return d;
    })
    .join(' ');
}
