// The labels of the equal-spacing guides: each gap's width in millimetres at
// the middle of its mark, left out where an earlier label of the same axis
// would collide (closer than 3.5 px per character plus 6 px).
import type { SpacingMark } from '../tools/host';
import { toScreen, type Point, type Viewport } from '../view/viewport';

export interface GuideLabel {
  readonly at: Point;
  readonly text: string;
}

export function spacingLabels(marks: readonly SpacingMark[], v: Viewport): GuideLabel[] {
  const shown: { axis: 'x' | 'y'; at: Point; text: string }[] = [];
  for (const m of marks) {
    const axis = Math.abs(m.b.x - m.a.x) >= Math.abs(m.b.y - m.a.y) ? 'x' : 'y';
    const at = toScreen(v, { x: (m.a.x + m.b.x) / 2, y: (m.a.y + m.b.y) / 2 });
    const text = m.gapMm.toFixed(1);
    const collides = shown.some((l) => l.axis === axis && Math.hypot(l.at.x - at.x, l.at.y - at.y) < 3.5 * Math.max(text.length, l.text.length) + 6);
    if (!collides) shown.push({ axis, at, text });
  }
  return shown.map(({ at, text }) => ({ at, text }));
}
