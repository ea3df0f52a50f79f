// The stitch-out player: a position over a plan's stitch commands that plays
// at 25 stitches per second times a speed factor, halts after drawing a
// machine stop, announces colour changes for 1.6 s, and steps by stitch or
// by run of jumps. The preview panel and the stitch-file editor drive one
// each from their animation frames; time comes in as milliseconds, so tests
// pass their own clock. The stitch-out film's player rests at a stop for the
// stop's pause and then plays on (`restAtStops`).
//
//   const player = new StitchPlayer();
//   player.setPlan(plan);                   // a stitch plan, or the plan of a stitch document's blocks
//   player.play(now);
//   requestAnimationFrame((t) => player.tick(t));   // player.state.i is the position
import type { StopHint } from '../../engine/plan';

export const BASE_STITCHES_PER_SECOND = 25;
export const SPEED_FACTORS = [1, 4, 16] as const;
export type SpeedFactor = (typeof SPEED_FACTORS)[number];
export const COLOR_NOTICE_MS = 1600;

export interface StopNotice {
  readonly messageKey: string;
  readonly params?: Readonly<Record<string, unknown>>;
}

export interface ColorNotice {
  readonly name: string;
  readonly hex: string;
  /** When the notice goes, in the clock's milliseconds. */
  readonly until: number;
}

export interface PlayerState {
  /** Stitch commands drawn: 0 .. n. */
  readonly i: number;
  readonly n: number;
  readonly playing: boolean;
  readonly speed: SpeedFactor;
  readonly stopNotice: StopNotice | null;
  readonly colorNotice: ColorNotice | null;
}

/** What the player needs of a plan: its commands, the threads in order and the stops' hints. */
interface PlayerPlan {
  readonly stitches: readonly { readonly cmd: string }[];
  readonly threadOrder: readonly { readonly name: string; readonly hex: string }[];
  readonly stopHints?: readonly StopHint[];
}

const GENERIC_STOP: StopNotice = { messageKey: 'preview.stopGeneric' };

export class StitchPlayer {
  private plan: PlayerPlan = { stitches: [], threadOrder: [] };
  private accumulator = 0;
  private last: number | null = null;
  private pauseAtStop: ((stopIndex: number) => number) | null = null;
  private restUntil = 0;
  /** What was left of a rest when playing was paused; it is rested out when playing resumes. */
  private restLeft = 0;
  private listeners = new Set<(s: PlayerState) => void>();
  state: PlayerState = { i: 0, n: 0, playing: false, speed: 1, stopNotice: null, colorNotice: null };

  /** Calls `listener` with every new state; answers the unsubscribe. */
  subscribe(listener: (s: PlayerState) => void): () => void {
    this.listeners.add(listener);
    listener(this.state);
    return () => this.listeners.delete(listener);
  }

  /** A new plan; the position is kept within it (at the end when `atEnd`). */
  setPlan(plan: PlayerPlan, atEnd = false): void {
    this.plan = plan;
    const n = plan.stitches.length;
    this.set({ n, i: atEnd ? n : Math.min(this.state.i, n), playing: this.state.playing && !atEnd, stopNotice: null });
  }

  /** With a pause per stop (ms), playing rests after each stop for that long and goes on; null halts there. */
  restAtStops(pauseOf: ((stopIndex: number) => number) | null): void {
    this.pauseAtStop = pauseOf;
    this.restUntil = 0;
    this.restLeft = 0;
  }

  play(now: number): void {
    const restart = this.state.i >= this.state.n;
    this.last = now;
    this.accumulator = 0;
    this.restUntil = restart ? 0 : now + this.restLeft;
    this.restLeft = 0;
    this.set({ playing: this.state.n > 0, i: restart ? 0 : this.state.i, stopNotice: null });
  }

  /** A rest paused part-way keeps what it had left (without `now`, the last frame's time stands for it). */
  pause(now = this.last ?? 0): void {
    if (this.state.playing) this.restLeft = Math.max(0, this.restUntil - now);
    this.restUntil = 0;
    this.set({ playing: false });
  }

  toggle(now: number): void {
    if (this.state.playing) this.pause(now);
    else this.play(now);
  }

  setSpeed(speed: SpeedFactor): void {
    this.set({ speed });
  }

  /** One animation frame at time `now`: advances by the elapsed time, never past a stop or the end. */
  tick(now: number): void {
    const colorNotice = this.state.colorNotice && now >= this.state.colorNotice.until ? null : this.state.colorNotice;
    if (!this.state.playing) {
      if (colorNotice !== this.state.colorNotice) this.set({ colorNotice });
      return;
    }
    if (now < this.restUntil) {
      this.last = now;
      if (colorNotice !== this.state.colorNotice) this.set({ colorNotice });
      return;
    }
    // A rest that ended since the last frame counts only from its end.
    const elapsed = Math.max(0, now - Math.max(this.last ?? now, this.restUntil)) / 1000;
    this.last = now;
    this.accumulator += elapsed * BASE_STITCHES_PER_SECOND * this.state.speed;
    const whole = Math.floor(this.accumulator);
    if (whole === 0) {
      if (colorNotice !== this.state.colorNotice) this.set({ colorNotice });
      return;
    }
    this.accumulator -= whole;
    const { stitches } = this.plan;
    const from = this.state.i;
    let to = Math.min(from + whole, this.state.n);
    let stop: StopNotice | null = null;
    for (let k = from; k < to; k++) {
      if (stitches[k]!.cmd === 'stop') {
        to = k + 1;
        stop = this.stopNoticeAt(k);
        if (this.pauseAtStop) {
          this.restUntil = now + this.pauseAtStop(k);
          this.accumulator = 0;
        }
        break;
      }
    }
    const changed = this.colorChangeIn(from, to, now);
    this.set({
      i: to,
      playing: (stop === null || this.pauseAtStop !== null) && to < this.state.n,
      stopNotice: stop,
      colorNotice: changed ?? colorNotice,
    });
  }

  /** Any manual move stops playback and clears the stop notice. */
  seek(i: number): void {
    this.restUntil = 0;
    this.restLeft = 0;
    this.set({ i: Math.min(Math.max(Math.round(i), 0), this.state.n), playing: false, stopNotice: null });
  }

  restart = () => this.seek(0);
  toEnd = () => this.seek(this.state.n);
  stepBack = () => this.seek(this.state.i - 1);
  stepForward = () => this.seek(this.state.i + 1);
  previousJump = () => this.seek(previousJumpStart(this.plan.stitches, this.state.i));
  nextJump = () => this.seek(nextJumpStart(this.plan.stitches, this.state.i));

  private stopNoticeAt(k: number): StopNotice {
    const hint = this.plan.stopHints?.find((h) => h.stitchIndex === k);
    return hint ? { messageKey: hint.messageKey, ...(hint.params && { params: hint.params }) } : GENERIC_STOP;
  }

  /** The notice for the last colour change among commands from..to-1: the thread that follows it. */
  private colorChangeIn(from: number, to: number, now: number): ColorNotice | null {
    let changes = 0;
    let last = -1;
    for (let k = 0; k < to; k++) {
      if (this.plan.stitches[k]!.cmd !== 'colorChange') continue;
      changes++;
      if (k >= from) last = changes;
    }
    if (last < 0) return null;
    const thread = this.plan.threadOrder[last];
    return thread ? { name: thread.name, hex: thread.hex, until: now + COLOR_NOTICE_MS } : null;
  }

  private set(patch: Partial<PlayerState>): void {
    const next = { ...this.state, ...patch };
    if ((Object.keys(patch) as (keyof PlayerState)[]).every((k) => next[k] === this.state[k])) return;
    this.state = next;
    for (const l of this.listeners) l(next);
  }
}

const isJump = (stitches: PlayerPlan['stitches'], k: number) => stitches[k]?.cmd === 'jump';
const runStart = (stitches: PlayerPlan['stitches'], k: number) => isJump(stitches, k) && !isJump(stitches, k - 1);

/** The start of the nearest run of jumps before position i, or 0. */
export function previousJumpStart(stitches: PlayerPlan['stitches'], i: number): number {
  for (let k = Math.min(i, stitches.length) - 1; k >= 0; k--) if (runStart(stitches, k)) return k;
  return 0;
}

/** The start of the nearest run of jumps after position i, or the end. */
export function nextJumpStart(stitches: PlayerPlan['stitches'], i: number): number {
  for (let k = i + 1; k < stitches.length; k++) if (runStart(stitches, k)) return k;
  return stitches.length;
}

/** Whether the player needs animation frames: while it plays, and until a colour notice expires. */
export const wantsFrames = (s: PlayerState): boolean => s.playing || s.colorNotice !== null;

/** Ticks the player on every animation frame while it wants them; answers the stop. */
export function animateWhilePlaying(player: StitchPlayer): () => void {
  let frame = 0;
  const loop = (now: number) => {
    player.tick(now);
    if (wantsFrames(player.state)) frame = requestAnimationFrame(loop);
  };
  frame = requestAnimationFrame(loop);
  return () => cancelAnimationFrame(frame);
}
