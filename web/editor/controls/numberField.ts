// The number field's rules apart from its component: rounding and clamping of
// committed values, parsing and showing numbers with the interface's decimal
// separator, and the scrub gesture (hold, then drag sideways) as a small state
// machine driven by pointer positions and times, so tests can run it without
// a page.
//
//   const g = new ScrubGesture({ value: 1, min: 0, max: 5, step: 0.1, digits: 1 });
//   g.press(0, 0, 0); g.move(30, 0, 300);   // armed after 220 ms, dragging
//   g.release();                             // {kind: 'commit', value: 1.5}

/** Hold before a press may scrub. */
export const HOLD_MS = 220;
/** Travel that counts as movement, and the horizontal travel of one step. */
export const MOVE_PX = 6;
/** After a gesture, the page's next mouse down, mouse up and click within this time are swallowed. */
export const SWALLOW_MS = 450;

export const round3 = (v: number) => Math.round(v * 1000) / 1000;

/** The value a commit stores: clamped to the range, rounded to 3 decimals. */
export const committed = (v: number, min: number, max: number) => round3(Math.min(max, Math.max(min, v)));

export const differs = (a: number, b: number) => Math.abs(a - b) > 1e-9;

/** The decimal separator of a number formatter (`formatNumber(1.5, 1)` gives "1,5" in German). */
export const decimalSeparatorOf = (format: (value: number, digits: number) => string) => format(1.5, 1).replace(/[0-9]/g, '') || '.';

/**
 * Reads typed text as a number: the interface's separator or a point, spaces
 * ignored; anything else that is not a finite number gives null.
 */
export function parseNumber(text: string, separator: string): number | null {
  const plain = text.replace(/[\s\u00a0\u202f]/g, '').replace('\u2212', '-');
  const normal = separator === '.' ? plain : plain.split(separator).join('.');
  if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(normal)) return null;
  const v = Number(normal);
  return Number.isFinite(v) ? v : null;
}

export interface ScrubRange {
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly digits: number;
}

/** The value after `dx` px of horizontal travel: one step (at least one shown digit) per 6 px. */
export function scrubbedValue(r: ScrubRange, dx: number): number {
  const quantum = 10 ** -r.digits;
  const raw = r.value + (dx / MOVE_PX) * Math.max(quantum, r.step);
  return committed(Math.round(raw / quantum) * quantum, r.min, r.max);
}

export type ScrubPhase = 'idle' | 'pressed' | 'ready' | 'dragging' | 'cancelled';
export type ScrubOutcome = { kind: 'tap' } | { kind: 'commit'; value: number } | { kind: 'none' };

/** One press on a field's value, from the press to the release or a cancel. */
export class ScrubGesture {
  phase: ScrubPhase = 'idle';
  value: number;
  /** -1, 0 or 1: the direction of the last change. */
  direction = 0;
  /** Set once the gesture armed, dragged, was cancelled or moved past 6 px: its release must not click. */
  swallowAfter = false;
  private x0 = 0;
  private y0 = 0;
  private t0 = 0;

  constructor(private readonly range: ScrubRange) {
    this.value = range.value;
  }

  press(x: number, y: number, t: number): void {
    Object.assign(this, { phase: 'pressed', x0: x, y0: y, t0: t, value: this.range.value, direction: 0, swallowAfter: false });
  }

  /** The hold timer's tick; `move` arms too, so a late timer changes nothing. */
  arm(t: number): void {
    if (this.phase === 'pressed' && t - this.t0 >= HOLD_MS) {
      this.phase = 'ready';
      this.swallowAfter = true;
    }
  }

  /** Returns true when the gesture started dragging with this move. */
  move(x: number, y: number, t: number): boolean {
    const dx = x - this.x0;
    const dy = y - this.y0;
    if (this.phase === 'pressed' || this.phase === 'ready') {
      if (Math.abs(dx) > MOVE_PX || Math.abs(dy) > MOVE_PX) this.swallowAfter = true;
      this.arm(t);
    }
    if (this.phase === 'pressed') {
      // A vertical swipe before the hold scrolls the panel instead.
      if (Math.abs(dy) > MOVE_PX && Math.abs(dy) > Math.abs(dx)) this.cancel();
      return false;
    }
    if (this.phase === 'ready' && Math.abs(dx) >= MOVE_PX) {
      this.phase = 'dragging';
      this.update(dx);
      return true;
    }
    if (this.phase === 'dragging') this.update(dx);
    return false;
  }

  release(): ScrubOutcome {
    const was = this.phase;
    this.phase = 'idle';
    if (was === 'dragging' || was === 'ready') {
      return differs(this.value, this.range.value) ? { kind: 'commit', value: this.value } : { kind: 'none' };
    }
    if (was === 'pressed' && !this.swallowAfter) return { kind: 'tap' };
    return { kind: 'none' };
  }

  cancel(): void {
    if (this.phase === 'idle' || this.phase === 'cancelled') return;
    this.phase = 'cancelled';
    this.value = this.range.value;
    this.direction = 0;
    this.swallowAfter = true;
  }

  get active(): boolean {
    return this.phase === 'pressed' || this.phase === 'ready' || this.phase === 'dragging';
  }

  private update(dx: number): void {
    const next = scrubbedValue(this.range, dx);
    this.direction = Math.sign(next - this.value);
    this.value = next;
  }
}

/** Swallows the page's next mouse down, mouse up and click for 450 ms, so a gesture's release clicks nothing under it. */
export function swallowClicks(target: EventTarget = window, ms = SWALLOW_MS): () => void {
  const types = ['mousedown', 'mouseup', 'click'] as const;
  const left = new Set<string>(types);
  const stop = (e: Event) => {
    e.stopImmediatePropagation();
    e.preventDefault();
    target.removeEventListener(e.type, stop, { capture: true });
    left.delete(e.type);
  };
  for (const type of types) target.addEventListener(type, stop, { capture: true });
  const remove = () => {
    clearTimeout(timer);
    for (const type of left) target.removeEventListener(type, stop, { capture: true });
    left.clear();
  };
  const timer = setTimeout(remove, ms);
  return remove;
}
