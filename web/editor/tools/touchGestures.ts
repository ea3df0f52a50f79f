// Fingers on the stage: with "fingers draw" off, one finger pans and two
// pinch (the view's zoom about their middle); with it on, the first finger
// uses the tool and any further finger is swallowed, acting as Shift on the
// tool's finger while it is held. Either way a quick tap
// of two fingers (none moving more than 12 px, all up within 350 ms) is undo
// and of three fingers redo.
//
//   const touch = new TouchGestures();
//   touch.down(id, at, now)  // 'tool' | 'navigate' | 'swallow'
import { clampZoom, type Point, type Viewport } from '../view/viewport';

export const TAP_MS = 350;
export const TAP_SLOP_PX = 12;

export type TouchRoute = 'tool' | 'navigate' | 'swallow';
export type TapCommand = 'undo' | 'redo';

interface Finger {
  start: Point;
  at: Point;
}

export class TouchGestures {
  private fingers = new Map<number, Finger>();
  private toolFinger: number | null = null;
  private tap: { since: number; most: number; moved: boolean } | null = null;
  private nav: { viewport: Viewport; centre: Point; spread: number } | null = null;

  /** Fingers draw: the first finger goes to the tool. */
  constructor(public fingersDraw = false) {}

  down(id: number, at: Point, now: number, viewport: Viewport): TouchRoute {
    this.fingers.set(id, { start: at, at });
    if (this.fingers.size === 1) this.tap = { since: now, most: 1, moved: false };
    else if (this.tap) this.tap.most = Math.max(this.tap.most, this.fingers.size);
    if (this.fingersDraw) {
      if (this.fingers.size === 1) {
        this.toolFinger = id;
        return 'tool';
      }
      return 'swallow';
    }
    this.nav = { viewport, ...this.shape() };
    return 'navigate';
  }

  /** A finger moved: the view it navigates to, or null when the tool has it or nothing changes. */
  move(id: number, at: Point, fitScale: number): Viewport | null {
    const f = this.fingers.get(id);
    if (!f) return null;
    f.at = at;
    if (this.tap && Math.hypot(at.x - f.start.x, at.y - f.start.y) > TAP_SLOP_PX) this.tap.moved = true;
    if (this.fingersDraw || !this.nav) return null;
    const { centre, spread } = this.shape();
    const v = this.nav.viewport;
    const factor = this.fingers.size >= 2 && this.nav.spread > 0 ? spread / this.nav.spread : 1;
    const scale = clampZoom(v.scale * factor, fitScale);
    const k = scale / v.scale;
    // The design point under the starting middle stays under the middle now.
    return { scale, tx: centre.x - (this.nav.centre.x - v.tx) * k, ty: centre.y - (this.nav.centre.y - v.ty) * k };
  }

  /** A finger lifted: whether it was the tool's, and the tap command once every finger is up. */
  up(id: number, now: number, viewport: Viewport): { tool: boolean; command: TapCommand | null } {
    const tool = id === this.toolFinger;
    if (tool) this.toolFinger = null;
    this.fingers.delete(id);
    // The fingers still down navigate on from where the view is now.
    if (!this.fingersDraw && this.fingers.size > 0) this.nav = { viewport, ...this.shape() };
    let command: TapCommand | null = null;
    if (this.fingers.size === 0) {
      const t = this.tap;
      if (t && !t.moved && now - t.since <= TAP_MS) command = t.most === 2 ? 'undo' : t.most === 3 ? 'redo' : null;
      this.tap = null;
      this.nav = null;
    }
    return { tool, command };
  }

  /** Whether the finger is the one the tool follows. */
  isTool(id: number): boolean {
    return id === this.toolFinger;
  }

  /** Whether a further finger is held beside the tool's: it acts as Shift for the tool's finger. */
  modifierHeld(): boolean {
    return this.fingersDraw && this.toolFinger !== null && this.fingers.size > 1;
  }

  cancel(): void {
    this.fingers.clear();
    this.toolFinger = null;
    this.tap = null;
    this.nav = null;
  }

  private shape(): { centre: Point; spread: number } {
    const pts = [...this.fingers.values()].map((f) => f.at);
    const centre = { x: pts.reduce((s, p) => s + p.x, 0) / pts.length, y: pts.reduce((s, p) => s + p.y, 0) / pts.length };
    const spread = pts.length >= 2 ? Math.hypot(pts[0]!.x - pts[1]!.x, pts[0]!.y - pts[1]!.y) : 0;
    return { centre, spread };
  }
}
