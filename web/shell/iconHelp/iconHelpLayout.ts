// Where the icon help puts its labels: a column beside the labelled buttons
// (two columns when many buttons sit close together on a wide free area),
// each label as near its button's middle as the others allow, within the
// free area between the tab bar, the status bar and the canvas edges.
//
//   layoutPage(PAGES[0], targetBoxes, limits)   // [{key, x, y, width, height, lines, column}]

export interface Box {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

export interface HelpPage {
  readonly id: string;
  readonly side: 'left' | 'right';
  /** Labels sit above their targets, spread along the free height. */
  readonly spread?: boolean;
  readonly keys: readonly string[];
}

export const PAGES: readonly HelpPage[] = [
  // The rail's one shape button stands where separate rectangle and ellipse buttons would: it is labelled too.
  {
    id: 'tools',
    side: 'right',
    keys: ['select', 'node', 'pen', 'freehand', 'line', 'shape', 'rect', 'ellipse', 'pan', 'knife', 'measure', 'text', 'applique'],
  },
  { id: 'shape', side: 'right', keys: ['mirrorH', 'mirrorV', 'bool-difference', 'bool-union', 'bool-intersect', 'bool-exclude', 'knockout'] },
  {
    id: 'view',
    side: 'left',
    keys: ['dark', 'stitchview', 'resetview', 'rotate', 'dim', 'snap', 'nodesnap', 'finger', 'freeclose', 'knifepath', 'freestitch', 'freecolor'],
  },
  { id: 'objects', side: 'left', spread: true, keys: ['objGroup', 'objUngroup', 'objLocate', 'objBastingFrame', 'objOptimize', 'objShowAll'] },
];

export interface Limits {
  readonly top: number;
  readonly bottom: number;
  readonly left: number;
  readonly right: number;
}

export interface Label {
  readonly key: string;
  readonly target: Box;
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  /** Lines of the explanation shown (0: the name alone). */
  readonly lines: number;
  readonly column: 0 | 1;
}

const TITLE = 19;
const LINE = 16;
const GAP = 34;
const MIN_WIDTH = 168;

const centreY = (b: Box) => b.y + b.h / 2;
const centreX = (b: Box) => b.x + b.w / 2;

export function layoutPage(page: HelpPage, targets: ReadonlyMap<string, Box>, limits: Limits): Label[] {
  const spread = page.spread === true;
  const keys = page.keys.filter((k) => targets.has(k));
  if (keys.length === 0) return [];
  const boxOf = (k: string) => targets.get(k)!;
  keys.sort((a, b) => (spread ? centreX(boxOf(b)) - centreX(boxOf(a)) : centreY(boxOf(a)) - centreY(boxOf(b))));
  const boxes = keys.map(boxOf);

  const origin = page.side === 'left' ? Math.min(...boxes.map((b) => b.x)) - 52 : Math.max(...boxes.map((b) => b.x + b.w)) + 52;
  const available = page.side === 'left' ? origin - limits.left : limits.right - origin;
  const twoPossible = (available - GAP) / 2 >= MIN_WIDTH;

  const centres = boxes.map(spread ? centreX : centreY).sort((a, b) => a - b);
  const gaps = centres
    .slice(1)
    .map((c, i) => c - centres[i]!)
    .filter((g) => g > 1);
  const pitch = gaps.length ? Math.min(...gaps) : 56;
  const maxLines = spread ? 2 : 3;
  const fit = (height: number) => Math.min(Math.max(Math.floor((height - TITLE - 2) / LINE), 0), maxLines);

  const twoColumns = !spread && twoPossible && fit(pitch - 10) < 2;
  const width = Math.min(spread ? 360 : 300, twoColumns ? (available - GAP) / 2 : Math.max(MIN_WIDTH, available));
  const slot = (TITLE + 2 + maxLines * LINE + 10) / (twoColumns ? 2 : 1);
  const total = Math.min(limits.bottom - limits.top, keys.length * slot);
  const spanCentre = (Math.min(...boxes.map((b) => b.y)) + Math.max(...boxes.map((b) => b.y + b.h))) / 2;
  const firstTop = spread
    ? Math.max(limits.top, Math.min(...boxes.map((b) => b.y)) - 26 - total)
    : Math.min(Math.max(spanCentre - total / 2, limits.top), limits.bottom - total);
  const each = total / keys.length;
  const lines = spread ? fit(each - 10) : fit((twoColumns ? 2 * pitch : pitch) - 10);
  const height = TITLE + (lines > 0 ? 2 + lines * LINE : 0);

  const labels = keys.map((key, i): Label => {
    const column = (twoColumns ? i % 2 : 0) as 0 | 1;
    const shift = column * (width + GAP);
    const x = page.side === 'left' ? origin - width - shift : origin + shift;
    const y = spread ? firstTop + i * each + (each - height) / 2 : centreY(boxes[i]!) - height / 2;
    return { key, target: boxes[i]!, x, y, width, height, lines, column };
  });
  return settle(labels, limits, spread);
}

/** First-column labels keep 8 pixels apart and stay within the limits; second-column ones sit between their neighbours. */
function settle(labels: Label[], limits: Limits, spread: boolean): Label[] {
  const first = labels.filter((l) => l.column === 0);
  const ys = first.map((l) => l.y);
  for (let i = 1; i < ys.length; i++) ys[i] = Math.max(ys[i]!, ys[i - 1]! + first[i - 1]!.height + 8);
  const last = ys.length - 1;
  const overflow = last >= 0 ? ys[last]! + first[last]!.height - limits.bottom : 0;
  const up = overflow > 0 ? overflow : 0;
  const down = ys.length && ys[0]! - up < limits.top ? limits.top - (ys[0]! - up) : 0;
  const placed = new Map(first.map((l, i) => [l, ys[i]! - up + down]));
  return labels.map((l, i) => {
    if (l.column === 0) return { ...l, y: placed.get(l)! };
    const above = labels[i - 1];
    const below = labels[i + 1];
    const a = above ? placed.get(above)! + above.height : l.y;
    const b = below && below.column === 0 ? placed.get(below)! : a + 8;
    return { ...l, y: (a + b) / 2 - l.height / 2 + (spread ? (l.height - TITLE) / 2 : 0) };
  });
}

/**
 * The arrow from a label to its target, as SVG path data. It leaves the
 * label's inner edge 6 pixels out; from the second column it first runs
 * straight to 10 pixels past the first column. On pages attached above it
 * runs level, turns down with a radius of at most 10 and ends 9 pixels above
 * the target's top centre; elsewhere a cubic curve ends 8 pixels beside the
 * target's middle.
 */
export function arrowPath(page: HelpPage, l: Label): string {
  const left = page.side === 'left';
  const out = left ? 1 : -1;
  const sx = left ? l.x + l.width + 6 : l.x - 6;
  const sy = l.y + 10;
  const firstColumnEdge = left ? l.x + 2 * l.width + GAP : l.x - l.width - GAP;
  const runX = l.column === 1 ? firstColumnEdge + 10 * out : sx;
  const start = `M ${sx} ${sy}` + (runX !== sx ? ` L ${runX} ${sy}` : '');
  if (page.spread) {
    const tx = l.target.x + l.target.w / 2;
    const ty = l.target.y - 9;
    const dir = tx >= runX ? 1 : -1;
    const r = Math.max(0, Math.min(10, Math.abs(tx - runX), ty - sy));
    return `${start} L ${tx - r * dir} ${sy} Q ${tx} ${sy} ${tx} ${sy + r} L ${tx} ${ty}`;
  }
  const tx = left ? l.target.x - 8 : l.target.x + l.target.w + 8;
  const ty = l.target.y + l.target.h / 2;
  const reach = Math.min(60, Math.max(20, Math.abs(tx - runX) * 0.4)) * out;
  return `${start} C ${runX + reach} ${sy} ${tx - reach} ${ty} ${tx} ${ty}`;
}
