// The shared zoom and pan of the picture comparison: a scale (1 to 40
// times) and a shift in screen pixels, changed by the wheel about the
// pointer, by dragging and by a two-finger pinch.
//
//   view = wheelZoom(view, event.deltaY, pointer);
export interface ViewTransform {
  readonly zoom: number;
  readonly x: number;
  readonly y: number;
}

interface Point {
  readonly x: number;
  readonly y: number;
}

export const ZOOM_RANGE = { min: 1, max: 40 } as const;

/** Zooms to `zoom` (clamped) keeping the content point under `about` where it is. */
export function zoomAbout(view: ViewTransform, zoom: number, about: Point): ViewTransform {
  const next = Math.min(ZOOM_RANGE.max, Math.max(ZOOM_RANGE.min, zoom));
  const k = next / view.zoom;
  return { zoom: next, x: about.x - (about.x - view.x) * k, y: about.y - (about.y - view.y) * k };
}

/** The wheel multiplies the zoom by e^(-0.0015 × delta) about the pointer. */
export const wheelZoom = (view: ViewTransform, deltaY: number, pointer: Point) => zoomAbout(view, view.zoom * Math.exp(-0.0015 * deltaY), pointer);

export const panBy = (view: ViewTransform, dx: number, dy: number): ViewTransform => ({ ...view, x: view.x + dx, y: view.y + dy });

/** Two fingers from `before` to `after`: zoom by the change of their distance about their midpoint, pan by its move. */
export function pinch(view: ViewTransform, before: readonly [Point, Point], after: readonly [Point, Point]): ViewTransform {
  const mid = (p: readonly [Point, Point]) => ({ x: (p[0].x + p[1].x) / 2, y: (p[0].y + p[1].y) / 2 });
  const span = (p: readonly [Point, Point]) => Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y);
  const from = mid(before);
  const to = mid(after);
  const zoomed = span(before) > 0 ? zoomAbout(view, (view.zoom * span(after)) / span(before), from) : view;
  return panBy(zoomed, to.x - from.x, to.y - from.y);
}
