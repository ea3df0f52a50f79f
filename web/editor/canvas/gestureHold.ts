// Whether the hand holds a gesture on the page: a button or finger down, or
// a train of wheel steps whose next step may still come. A wheel has no
// release of its own, so its gesture ends WHEEL_HOLD_MS after its last step.
// The stitch canvas keeps moving its picture while a gesture is held and
// draws it whole once the hand lets go.
//
//   const hold = createGestureHold({ released: () => motion.released(), setTimer, clearTimer });
//   hold.press(e.pointerId); hold.lift(e.pointerId); hold.wheel();
//   if (hold.held()) ...

/** How long after a wheel step the next one still belongs to the same gesture. */
export const WHEEL_HOLD_MS = 500;

export interface GestureHoldHost {
  /** The hand let go: no button, finger or wheel train is held any more. */
  released(): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export function createGestureHold(host: GestureHoldHost) {
  const pointers = new Set<number>();
  let wheelTimer: unknown = null;
  const held = () => pointers.size > 0 || wheelTimer !== null;
  const stopWheel = () => {
    if (wheelTimer !== null) host.clearTimer(wheelTimer);
    wheelTimer = null;
  };
  return {
    held,
    press(pointerId: number): void {
      pointers.add(pointerId);
    },
    lift(pointerId: number): void {
      pointers.delete(pointerId);
      if (!held()) host.released();
    },
    wheel(): void {
      stopWheel();
      wheelTimer = host.setTimer(() => {
        wheelTimer = null;
        if (!held()) host.released();
      }, WHEEL_HOLD_MS);
    },
    /** The window lost the focus: nothing is held any more. */
    reset(): void {
      pointers.clear();
      stopWheel();
      host.released();
    },
    dispose: stopWheel,
  };
}
