// An appliqué's cover gaps ({sub, from, to}: the cover leaves out the
// segments from anchor `from` to anchor `to` of a closed sub-path) kept in
// step with node edits: an anchor inserted on a segment shifts the gaps after
// it by one, deleted anchors shift the later indices down and drop gaps that
// lose an end, and a run of selected anchors on one closed sub-path becomes
// a gap or stops being one.
import type { Path } from '../../../document/model';
import type { NodeRef } from './nodeEdits';

export interface CoverGap {
  readonly sub: number;
  readonly from: number;
  readonly to: number;
}

/** The gaps after an anchor went in on segment `seg` of sub-path `sub` (the new anchor is `seg + 1`). */
export function gapsAfterInsert(gaps: readonly CoverGap[], sub: number, seg: number): CoverGap[] {
  const shift = (i: number) => (i > seg ? i + 1 : i);
  return gaps.map((g) => (g.sub === sub ? { sub, from: shift(g.from), to: shift(g.to) } : g));
}

/** The gaps after deleting anchors: later indices move down, gaps whose ends went are dropped, as are those of removed sub-paths. */
export function gapsAfterDelete(gaps: readonly CoverGap[], before: Path, after: Path, refs: readonly NodeRef[]): CoverGap[] {
  const gone = new Set(refs.map((r) => `${r.sub}:${r.idx}`));
  // Sub-paths that remain, in order: where each old one went.
  const kept = before.subpaths.map((s, sub) => s.anchors.some((_, idx) => !gone.has(`${sub}:${idx}`)));
  const subMap = new Map<number, number>();
  let n = 0;
  before.subpaths.forEach((_, sub) => {
    if (kept[sub] && after.subpaths[n]) subMap.set(sub, n++);
  });
  return gaps.flatMap((g) => {
    const to = subMap.get(g.sub);
    if (to === undefined || gone.has(`${g.sub}:${g.from}`) || gone.has(`${g.sub}:${g.to}`)) return [];
    const down = (i: number) => i - refs.filter((r) => r.sub === g.sub && r.idx < i).length;
    const from = down(g.from),
      end = down(g.to);
    return from === end || !after.subpaths[to]?.anchors[Math.max(from, end)] ? [] : [{ sub: to, from, to: end }];
  });
}

/**
 * The gap a selection spans: the selected anchors of one closed sub-path,
 * consecutive around it (at least two, not all of them), from the first to
 * the last in the ring's order; null otherwise.
 */
export function selectedRun(path: Path, refs: readonly NodeRef[]): CoverGap | null {
  if (refs.length < 2 || refs.some((r) => r.sub !== refs[0]!.sub)) return null;
  const sub = refs[0]!.sub;
  const s = path.subpaths[sub];
  if (!s?.closed) return null;
  const n = s.anchors.length;
  const on = new Set(refs.map((r) => r.idx));
  if (on.size >= n) return null;
  // The run starts at a selected anchor whose predecessor is not selected; exactly one such start makes one run.
  const starts = [...on].filter((i) => !on.has((i - 1 + n) % n));
  if (starts.length !== 1) return null;
  const from = starts[0]!;
  return { sub, from, to: (from + on.size - 1) % n };
}

const sameGap = (a: CoverGap, b: CoverGap) => a.sub === b.sub && a.from === b.from && a.to === b.to;

/** The gaps with `run` added, or taken out when it is already one. */
export function toggleGap(gaps: readonly CoverGap[], run: CoverGap): CoverGap[] {
  return gaps.some((g) => sameGap(g, run)) ? gaps.filter((g) => !sameGap(g, run)) : [...gaps, run];
}

export const hasGap = (gaps: readonly CoverGap[], run: CoverGap) => gaps.some((g) => sameGap(g, run));
