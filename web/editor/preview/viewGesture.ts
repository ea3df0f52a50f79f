// Moving the preview's view with pointers: one pointer (mouse button, pen or
// finger) drags the picture, two fingers pinch it, zooming about their
// midpoint while it follows them. Points are canvas pixels from the centre,
// as the view's pan counts them. When a pointer joins or leaves, the gesture
// starts afresh from the view it had reached, so the picture never jumps.
//
//   const g = new ViewGesture(view, clampZoom);
//   g.down(1, { x: 0, y: 0 });
//   g.move(1, { x: 20, y: 5 });             // view panned by (20, 5)
import type { PreviewView } from './previewState';

type Point = { x: number; y: number };

export class ViewGesture {
  private readonly pointers = new Map<number, Point>();
  private start: { view: PreviewView; mid: Point; dist: number } | null = null;
  private current: PreviewView;

  constructor(
    view: PreviewView,
    private readonly clampZoom: (zoom: number) => number,
  ) {
    this.current = view;
  }

  get view(): PreviewView {
    return this.current;
  }
  get active(): boolean {
    return this.pointers.size > 0;
  }

  down(id: number, p: Point): void {
    if (this.pointers.size >= 2) return;
    this.pointers.set(id, p);
    this.restart();
  }

  /** The view after this move, or null when the pointer is not part of the gesture. */
  move(id: number, p: Point): PreviewView | null {
    if (!this.pointers.has(id) || !this.start) return null;
    this.pointers.set(id, p);
    const { view, mid: m0, dist: d0 } = this.start;
    const { mid, dist } = this.spread();
    const zoom = d0 > 0 ? this.clampZoom(view.zoom * (dist / d0)) : view.zoom;
    const ratio = zoom / view.zoom;
    // The design point that was under the first midpoint stays under the current one.
    this.current = { zoom, panX: mid.x - (m0.x - view.panX) * ratio, panY: mid.y - (m0.y - view.panY) * ratio };
    return this.current;
  }

  /** Ends a pointer's part; true when the whole gesture ended. */
  up(id: number): boolean {
    if (!this.pointers.delete(id)) return !this.active;
    this.restart();
    return !this.active;
  }

  private restart(): void {
    this.start = this.pointers.size > 0 ? { view: this.current, ...this.spread() } : null;
  }
  private spread(): { mid: Point; dist: number } {
    const [a, b] = [...this.pointers.values()];
    if (!b) return { mid: a!, dist: 0 };
    return { mid: { x: (a!.x + b.x) / 2, y: (a!.y + b.y) / 2 }, dist: Math.hypot(b.x - a!.x, b.y - a!.y) };
  }
}
