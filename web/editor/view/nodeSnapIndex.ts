// The node snap index: the anchor points a dragged node or axis end snaps
// to, sorted by x so a lookup scans only the targets within the radius.
//
//   const index = NodeSnapIndex.fromObjects(project.objects, extras, (o) => o.id === editedId);
//   const hit = index.nearest(pointer, nodeSnapRadius(viewport.scale, isTouch));

import type { DesignObject } from '../../document/model';
import type { Point } from './viewport';

export interface SnapTarget {
  readonly key: string;
  readonly p: Point;
}

interface Entry extends SnapTarget {
  readonly order: number;
}

/** 8 px (12 px on touch) in millimetres at the scale. */
export const nodeSnapRadius = (scale: number, touch = false): number => (touch ? 12 : 8) / scale;

export class NodeSnapIndex {
  private readonly entries: Entry[];

  constructor(targets: readonly SnapTarget[]) {
    this.entries = targets.map((t, order) => ({ ...t, order })).sort((a, b) => a.p.x - b.p.x || a.order - b.order);
  }

  /** The extra targets, then every anchor of every visible object that is not excluded and has no stitches of its own. */
  static fromObjects(objects: readonly DesignObject[], extras: readonly SnapTarget[] = [], exclude: (o: DesignObject) => boolean = () => false): NodeSnapIndex {
    const targets: SnapTarget[] = [...extras];
    for (const o of objects) {
      if (!o.visible || o.stitchSource || exclude(o)) continue;
      o.path.subpaths.forEach((sp, s) => sp.anchors.forEach((a, i) => targets.push({ key: `${o.id}:${s}:${i}`, p: a.p })));
    }
    return new NodeSnapIndex(targets);
  }

  get size(): number {
    return this.entries.length;
  }

  /** The closest target within the radius (ties to the earlier one); none for a radius that is not positive and finite. */
  nearest(p: Point, radius: number): SnapTarget | null {
    if (!(radius > 0) || !Number.isFinite(radius)) return null;
    const e = this.entries;
    let lo = 0;
    let hi = e.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (e[mid]!.p.x < p.x - radius) lo = mid + 1;
      else hi = mid;
    }
    let best: Entry | null = null;
    let bestD = Infinity;
    for (let i = lo; i < e.length && e[i]!.p.x - p.x <= radius; i++) {
      const t = e[i]!;
      const d = Math.hypot(t.p.x - p.x, t.p.y - p.y);
      if (d > radius) continue;
      if (d < bestD || (d === bestD && best !== null && t.order < best.order)) {
        best = t;
        bestD = d;
      }
    }
    return best && { key: best.key, p: best.p };
  }
}
