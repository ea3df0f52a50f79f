// A press that tells a tap from a hold: the primary button, Space or Enter
// starts a 600 ms timer; when it runs out while the control is still enabled
// and in the page, the hold action runs and the click that follows is
// swallowed. Moving more than 8 px, a cancelled or lost pointer, window blur
// or a hidden page cancels the press; an earlier release is a tap. Keys tap
// on key up unless the hold fired; key repeats are ignored. The control's
// context menu is suppressed, so a held finger does not open it.
//
//   <button use:longPress={{ onTap: toggle, onHold: switchMode, enabled: () => !busy }}>

export const HOLD_MS = 600;
export const HOLD_SLOP_PX = 8;

export interface LongPressOptions {
  onTap(): void;
  onHold(): void;
  /** Checked when the timer runs out: a control disabled meanwhile does nothing. */
  enabled?(): boolean;
}

interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export const windowTimers: Timers = { set: (run, ms) => setTimeout(run, ms), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };

/** The press logic apart from the DOM, so tests drive it with fake clocks and points. */
export class LongPress {
  private timer: unknown = null;
  private start: { x: number; y: number } | null = null;
  private held = false;
  /** The hold fired: the next click belongs to it. */
  swallowClick = false;

  constructor(
    public options: LongPressOptions,
    private readonly timers: Timers = windowTimers,
    private readonly present: () => boolean = () => true,
    /** How long a hold takes and how far the pointer may stray meanwhile (the stage's hold menu: 550 ms, 5 px). */
    private readonly limits: { ms: number; slopPx: number } = { ms: HOLD_MS, slopPx: HOLD_SLOP_PX },
  ) {}

  get pressing(): boolean {
    return this.start !== null;
  }

  press(x: number, y: number): void {
    this.cancel();
    this.start = { x, y };
    this.held = false;
    this.timer = this.timers.set(() => {
      this.timer = null;
      if (!this.start || !(this.options.enabled?.() ?? true) || !this.present()) return this.cancel();
      this.held = true;
      this.swallowClick = true;
      this.options.onHold();
    }, this.limits.ms);
  }

  move(x: number, y: number): void {
    if (this.start && !this.held && Math.hypot(x - this.start.x, y - this.start.y) > this.limits.slopPx) this.cancel();
  }

  /** The end of the press; answers whether it was a tap (the caller may run it on click instead). */
  release(): boolean {
    const tap = this.start !== null && !this.held;
    this.clearTimer();
    this.start = null;
    return tap;
  }

  cancel(): void {
    this.clearTimer();
    this.start = null;
  }

  private clearTimer(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }
}

const isHoldKey = (e: KeyboardEvent) => e.key === ' ' || e.key === 'Enter';

/** The Svelte action over a control: pointer and key presses, blur and hiding cancel. */
export function longPress(node: HTMLElement, options: LongPressOptions) {
  const lp = new LongPress(options, windowTimers, () => node.isConnected);
  let keyDown = false;
  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    lp.press(e.clientX, e.clientY);
  };
  const onPointerMove = (e: PointerEvent) => lp.move(e.clientX, e.clientY);
  const onPointerUp = () => {
    // The click that follows runs the tap; a release after the hold has it swallowed.
    lp.release();
  };
  const onClick = (e: MouseEvent) => {
    e.preventDefault();
    if (lp.swallowClick) {
      lp.swallowClick = false;
      return;
    }
    // A key press taps on key up; the browser's synthetic click of Enter or Space is dropped.
    if (e.detail === 0) return;
    lp.options.onTap();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (!isHoldKey(e)) return;
    e.preventDefault();
    if (e.repeat || keyDown) return;
    keyDown = true;
    lp.press(0, 0);
  };
  const onKeyUp = (e: KeyboardEvent) => {
    if (!isHoldKey(e) || !keyDown) return;
    e.preventDefault();
    keyDown = false;
    const tap = lp.release();
    lp.swallowClick = false;
    if (tap) lp.options.onTap();
  };
  const cancel = () => {
    keyDown = false;
    lp.cancel();
  };
  const onVisibility = () => document.hidden && cancel();
  const noMenu = (e: Event) => e.preventDefault();
  node.addEventListener('pointerdown', onPointerDown);
  node.addEventListener('pointermove', onPointerMove);
  node.addEventListener('pointerup', onPointerUp);
  node.addEventListener('pointercancel', cancel);
  node.addEventListener('lostpointercapture', cancel);
  node.addEventListener('pointerleave', cancel);
  node.addEventListener('click', onClick);
  node.addEventListener('keydown', onKeyDown);
  node.addEventListener('keyup', onKeyUp);
  node.addEventListener('contextmenu', noMenu);
  window.addEventListener('blur', cancel);
  document.addEventListener('visibilitychange', onVisibility);
  return {
    update(next: LongPressOptions) {
      lp.options = next;
    },
    destroy() {
      cancel();
      node.removeEventListener('pointerdown', onPointerDown);
      node.removeEventListener('pointermove', onPointerMove);
      node.removeEventListener('pointerup', onPointerUp);
      node.removeEventListener('pointercancel', cancel);
      node.removeEventListener('lostpointercapture', cancel);
      node.removeEventListener('pointerleave', cancel);
      node.removeEventListener('click', onClick);
      node.removeEventListener('keydown', onKeyDown);
      node.removeEventListener('keyup', onKeyUp);
      node.removeEventListener('contextmenu', noMenu);
      window.removeEventListener('blur', cancel);
      document.removeEventListener('visibilitychange', onVisibility);
    },
  };
}
