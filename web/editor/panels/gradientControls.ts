// The fill gradient's controls apart from their component: turning the
// gradient on, the position's snap to the middle, and the slider commit that
// waits 300 ms after the last change (or happens at once on release).
//
//   const slider = delayedCommit((v) => edit(v));
//   slider.change(0.4);   // committed 300 ms later unless changed again
//   slider.flush();       // release, key up or blur: committed now
import type { FillGradient, FillParams } from '../../document/model/params';

export const SLIDER_COMMIT_MS = 300;
export const DEFAULT_OVERLAP_MM = 1.7;

/** A position within 0.035 of the middle snaps to 0.5. */
export const snapPosition = (v: number) => (Math.abs(v - 0.5) <= 0.035 ? 0.5 : v);

/** A seed from the object's id, so that the same object always gets the same boundary. */
export function gradientSeed(id: string): number {
  let h = 2166136261;
  for (let i = 0; i < id.length; i++) h = Math.imul(h ^ id.charCodeAt(i), 16777619);
  return h >>> 0;
}

/** The gradient a switch turns on: the first palette colour other than the object's; null with fewer than two colours. */
export function newGradient(objectId: string, colorId: string, palette: readonly { id: string }[]): FillGradient | null {
  const other = palette.find((e) => e.id !== colorId);
  if (palette.length < 2 || !other) return null;
  return { colorId: other.id, position: 0.5, width: 0.6, seed: gradientSeed(objectId) };
}

/** The params with the gradient changed; null removes it. */
export function withGradient(params: FillParams, gradient: FillGradient | null): FillParams {
  if (gradient) return { ...params, gradient };
  const { gradient: _gone, ...rest } = params;
  return rest;
}

/** Commits a slider's value 300 ms after its last change, or at once on `flush`. */
export function delayedCommit(commit: (value: number) => void, delayMs = SLIDER_COMMIT_MS) {
  let pending: { value: number; timer: ReturnType<typeof setTimeout> } | null = null;
  const flush = () => {
    if (!pending) return;
    clearTimeout(pending.timer);
    const { value } = pending;
    pending = null;
    commit(value);
  };
  return {
    change(value: number) {
      if (pending) clearTimeout(pending.timer);
      pending = { value, timer: setTimeout(flush, delayMs) };
    },
    flush,
    cancel() {
      if (pending) clearTimeout(pending.timer);
      pending = null;
    },
  };
}
