// The stitch view: a 2D canvas picture of a stitch plan for the stitch-file
// editor and the preview player. It draws the stitch-out progressively up to
// a stitch index into an offscreen layer of its own (going back starts it
// over) over a backdrop of the background, the hoop and a reference plan;
// every frame copies both and draws the overlays up to the index:
// density heat, focus outlines, cut marks, colour-change markers and the
// needle. A finished picture is kept per plan for its projection and flags,
// charged to the memory budget, so a full redraw with the same key is a copy.
// A plan moved as a whole is drawn from its own stitches moved, and keeps its
// stitch layer: the fit follows the design, so its stitches stay where they
// are on screen and only the backdrop moves.
// The picture can be shown turned by quarter turns, counter-clockwise as the
// canvas view turns its stage, about the fit centre; the pan stays in screen
// pixels.
//
//   const view = new StitchView(canvas, { heat: heatDeps, budget });
//   view.setPlan(plan, hoop, true, plan.stitches.length);
//   view.drawTo(index);
import type { Affine } from '../../document/model';
import { SHARED_TAB, type MemoryBudget } from '../../engine/memoryBudget';
import type { StitchPlan } from '../../engine/plan';
import { isJobCancelled } from '../../stores/compute/jobQueue';
import { heatCells, heatPicture, type HeatDeps, type HeatPicture } from '../canvas/heat';
import { wrapQuarters } from '../view/viewState';
import { rotateQuarter } from '../view/viewport';
import { classifyStitches, clampViewZoom, type StitchClasses } from './stitchClasses';

export interface ViewZoom {
  readonly zoom: number;
  readonly panX: number;
  readonly panY: number;
}

interface Hoop {
  readonly widthMm: number;
  readonly heightMm: number;
}

const MARGIN = 14;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface StitchViewDeps {
  readonly heat: HeatDeps;
  readonly budget?: MemoryBudget;
}

// Plans are values without ids: each gets a number for its budget entries.
const planIds = new WeakMap<StitchPlan, number>();
let lastPlanId = 0;
const planId = (plan: StitchPlan): number => {
  let id = planIds.get(plan);
  if (id === undefined) planIds.set(plan, (id = ++lastPlanId));
  return id;
};

/** The kept finished pictures: one per plan, for the key it was drawn with. */
const finished = new WeakMap<StitchPlan, { readonly key: string; readonly canvas: HTMLCanvasElement }>();

export class StitchView {
  /** Background, hoop and reference plan. */
  private readonly backdrop: HTMLCanvasElement;
  /** The plan's stitches up to `drawn`, on a transparent layer. */
  private readonly layer: HTMLCanvasElement;
  private plan: StitchPlan | null = null;
  /** The moves of the whole plan since it was set (movePlan): its stitches are drawn moved by this. */
  private shift = { dx: 0, dy: 0 };
  private classes: StitchClasses | null = null;
  private reference: { plan: StitchPlan; upTo: number } | null = null;
  private hoop: Hoop = { widthMm: 100, heightMm: 100 };
  private view: ViewZoom = { zoom: 1, panX: 0, panY: 0 };
  /** Quarter turns, 0..3, the picture is shown turned by. */
  private turn = 0;
  private cssW = 1;
  private cssH = 1;
  private dpr = 1;
  private drawn = 0;
  private gesture = false;
  private lastPoint: { x: number; y: number } | null = null;
  private readonly flags = { jumps: true, points: false, colorChanges: true, heat: false, dark: true, hoop: true };
  private focus: ReadonlySet<number> = new Set();
  private heat: HeatPicture | null = null;
  private heatBlocked = new WeakSet<StitchPlan>();
  private heatError: ((e: unknown) => void) | null = null;
  /** Whether the picture skipped points during a view gesture since it was reset. */
  private simplified = false;
  /** Stitches appended to the picture by the last draw (for tests and the player's pacing). */
  appended = 0;
  /** The index the canvas shows the picture and overlays up to; every change of either shows it anew. */
  private shownUpTo = -1;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly deps: StitchViewDeps,
  ) {
    this.backdrop = canvas.ownerDocument.createElement('canvas');
    this.layer = canvas.ownerDocument.createElement('canvas');
  }

  setPlan(plan: StitchPlan, hoop: Hoop | null, showJumps: boolean, upTo: number, refit = true): void {
    this.plan = plan;
    this.shift = { dx: 0, dy: 0 };
    this.classes = classifyStitches(plan);
    this.hoop = hoop ?? { widthMm: 100, heightMm: 100 };
    this.flags.jumps = showJumps;
    this.heat = null;
    if (refit) this.view = { zoom: 1, panX: 0, panY: 0 };
    this.reset(upTo);
  }

  /**
   * Shows the current plan moved as a whole by (dx, dy): its stitches are
   * drawn where the plan has them plus every such move since it was set,
   * with its statistics' bounds. While the fit follows the design its
   * stitches keep their place on screen, so the stitch layer (and the heat
   * picture) stays and only the backdrop is drawn again; else it is drawn
   * anew.
   */
  movePlan(dx: number, dy: number, upTo: number): void {
    const plan = this.plan;
    if (!plan) return;
    const first = plan.stitches[0];
    const before = first && this.planToScreen(first);
    this.shift = { dx: this.shift.dx + dx, dy: this.shift.dy + dy };
    const after = first && this.planToScreen(first);
    const kept = !!this.classes && !!before && !!after && Math.abs(after.x - before.x) < 1e-6 && Math.abs(after.y - before.y) < 1e-6;
    if (!kept) return this.reset(upTo);
    this.drawBackdrop();
    if (this.drawn === plan.stitches.length && !this.simplified) this.keepFinished(plan);
    if (upTo < this.drawn) return this.reset(upTo);
    this.append(upTo);
    this.blit(upTo);
  }

  clearPlan(): void {
    this.plan = null;
    this.shift = { dx: 0, dy: 0 };
    this.classes = null;
    this.reset(0);
  }

  setReference(plan: StitchPlan | null, upTo: number): void {
    this.reference = plan ? { plan, upTo } : null;
    this.reset(this.drawn);
  }

  resize(cssW: number, cssH: number, dpr: number, upTo: number): void {
    this.cssW = cssW;
    this.cssH = cssH;
    this.dpr = dpr;
    for (const c of [this.canvas, this.backdrop, this.layer]) {
      c.width = Math.max(1, Math.round(cssW * dpr));
      c.height = Math.max(1, Math.round(cssH * dpr));
    }
    this.reset(upTo);
  }

  /** Draws up to `upTo`; a lower index than before starts the picture over. The canvas showing just that stays. */
  drawTo(upTo: number): void {
    if (upTo < this.drawn) {
      this.reset(upTo);
      return;
    }
    this.append(upTo);
    if (this.appended > 0 || upTo !== this.shownUpTo) this.blit(upTo);
  }

  setShowJumps(on: boolean, upTo = this.drawn): void {
    this.setFlag('jumps', on, upTo);
  }
  setShowPoints(on: boolean, upTo = this.drawn): void {
    this.setFlag('points', on, upTo);
  }
  setShowColorChanges(on: boolean, upTo = this.drawn): void {
    this.setFlag('colorChanges', on, upTo);
  }
  setDarkBackground(on: boolean, upTo = this.drawn): void {
    this.setFlag('dark', on, upTo);
  }
  setDrawHoop(on: boolean, upTo = this.drawn): void {
    this.setFlag('hoop', on, upTo);
  }
  setShowHeat(on: boolean, upTo = this.drawn): void {
    if (this.flags.heat === on) return;
    this.flags.heat = on;
    if (on) this.requestHeat(upTo);
    this.blit(upTo);
  }
  setFocus(colorIndices: readonly number[], upTo = this.drawn): void {
    const next = new Set(colorIndices);
    if (next.size === this.focus.size && [...next].every((c) => this.focus.has(c))) return;
    this.focus = next;
    this.blit(upTo);
  }

  setView(view: ViewZoom, upTo = this.drawn): void {
    this.view = { ...view, zoom: clampViewZoom(view.zoom) };
    this.reset(upTo);
  }
  setViewLive(view: ViewZoom, upTo = this.drawn): void {
    this.gesture = true;
    this.setView(view, upTo);
  }
  beginViewGesture(): void {
    this.gesture = true;
  }
  endViewGesture(view: ViewZoom, upTo = this.drawn): void {
    this.gesture = false;
    this.setView(view, upTo);
  }
  fitToView(upTo = this.drawn): void {
    this.setView({ zoom: 1, panX: 0, panY: 0 }, upTo);
  }
  /** Shows the picture turned by `quarters` quarter turns; a new turn fits it again, as the pan meant another direction. */
  setTurn(quarters: number, upTo = this.drawn): void {
    const turn = wrapQuarters(quarters);
    if (turn === this.turn) return;
    this.turn = turn;
    this.fitToView(upTo);
  }
  /**
   * The view zoomed by `factor` about a canvas point, which keeps its design point (pan counts from the centre).
   * The pan is added after the turn, in screen pixels, so this holds turned too.
   */
  zoomAbout(factor: number, p: { x: number; y: number }): ViewZoom {
    const zoom = clampViewZoom(this.view.zoom * factor);
    const ratio = zoom / this.view.zoom;
    const q = { x: p.x - this.cssW / 2, y: p.y - this.cssH / 2 };
    return { zoom, panX: q.x - (q.x - this.view.panX) * ratio, panY: q.y - (q.y - this.view.panY) * ratio };
  }

  get currentView(): ViewZoom {
    return this.view;
  }

  /** Pixels per millimetre: the base fit times the zoom. */
  get pxPerMm(): number {
    return this.fit().scale * this.view.zoom;
  }

  worldToScreen(p: { x: number; y: number }): { x: number; y: number } {
    const f = this.fit();
    const s = f.scale * this.view.zoom;
    // Each quarter turns the picture counter-clockwise: the inverse of the turn the canvas maps screen points back by.
    const d = rotateQuarter({ x: (p.x - f.cx) * s, y: (p.y - f.cy) * s }, -this.turn);
    return { x: d.x + this.cssW / 2 + this.view.panX, y: d.y + this.cssH / 2 + this.view.panY };
  }

  /** Where a point of the plan shows: moved with the plan, then projected. */
  private planToScreen(p: { x: number; y: number }): { x: number; y: number } {
    return this.worldToScreen({ x: p.x + this.shift.dx, y: p.y + this.shift.dy });
  }

  /** worldToScreen as an affine map [a, b, c, d, e, f], for pictures the page transforms itself. */
  get worldMatrix(): Affine {
    const o = this.worldToScreen({ x: 0, y: 0 });
    const x = this.worldToScreen({ x: 1, y: 0 });
    const y = this.worldToScreen({ x: 0, y: 1 });
    return [x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y];
  }

  screenToWorld(p: { x: number; y: number }): { x: number; y: number } {
    const f = this.fit();
    const s = f.scale * this.view.zoom;
    const d = rotateQuarter({ x: p.x - this.cssW / 2 - this.view.panX, y: p.y - this.cssH / 2 - this.view.panY }, this.turn);
    return { x: d.x / s + f.cx, y: d.y / s + f.cy };
  }

  screenToModel(x: number, y: number): { x: number; y: number } {
    return this.screenToWorld({ x, y });
  }

  setHeatErrorHandler(handler: ((e: unknown) => void) | null): void {
    this.heatError = handler;
  }

  /** Lifts the block a failed heat computation put on this plan and asks again. */
  retryHeat(upTo = this.drawn): void {
    if (this.plan) this.heatBlocked.delete(this.plan);
    if (this.flags.heat) this.requestHeat(upTo);
  }

  dispose(): void {
    this.plan = null;
    for (const c of [this.backdrop, this.layer]) c.width = c.height = 0;
  }

  /** The base fit: the plan's bounds (else the hoop centred at 0) into the canvas with a 14 px margin, turned with the picture. */
  private fit(): { scale: number; cx: number; cy: number } {
    const st = this.plan?.stats;
    const has = !!st && st.stitchCount > 0;
    const { dx, dy } = this.shift;
    const minX = has ? st!.minX + dx : -this.hoop.widthMm / 2;
    const maxX = has ? st!.maxX + dx : this.hoop.widthMm / 2;
    const minY = has ? st!.minY + dy : -this.hoop.heightMm / 2;
    const maxY = has ? st!.maxY + dy : this.hoop.heightMm / 2;
    const spanX = Math.max(1e-6, maxX - minX);
    const spanY = Math.max(1e-6, maxY - minY);
    const [across, down] = this.turn % 2 === 1 ? [spanY, spanX] : [spanX, spanY];
    let scale = Math.min((this.cssW - 2 * MARGIN) / across, (this.cssH - 2 * MARGIN) / down);
    if (!Number.isFinite(scale) || scale <= 0) scale = 1;
    return { scale, cx: (minX + maxX) / 2, cy: (minY + maxY) / 2 };
  }

  private setFlag(flag: 'jumps' | 'points' | 'colorChanges' | 'dark' | 'hoop', on: boolean, upTo: number): void {
    if (this.flags[flag] === on) return;
    this.flags[flag] = on;
    if (flag === 'colorChanges') this.blit(upTo);
    else this.reset(upTo);
  }

  private context(c: HTMLCanvasElement): CanvasRenderingContext2D {
    const ctx = c.getContext('2d')!;
    ctx.setTransform(this.dpr, 0, 0, this.dpr, 0, 0);
    return ctx;
  }

  /**
   * Starts the picture over and shows it: a resize clears the visible canvas,
   * and a new plan or view must not wait for the player's next step.
   */
  private reset(upTo: number): void {
    this.redrawOffscreen(upTo);
    this.blit(upTo);
  }

  /** The backdrop, then the stitch layer up to `upTo`: the kept finished picture when there is one. */
  private redrawOffscreen(upTo: number): void {
    this.drawBackdrop();
    const ctx = this.context(this.layer);
    ctx.clearRect(0, 0, this.cssW, this.cssH);
    this.drawn = 0;
    this.lastPoint = null;
    this.simplified = false;
    const plan = this.plan;
    const kept = plan && finished.get(plan);
    if (plan && kept && upTo >= plan.stitches.length && !this.gesture && kept.key === this.pictureKey()) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(kept.canvas, 0, 0);
      this.deps.budget?.touch(`preview-bitmap:${planId(plan)}`);
      this.drawn = plan.stitches.length;
      this.appended = 0;
      return;
    }
    this.append(upTo);
  }

  private drawBackdrop(): void {
    const ctx = this.context(this.backdrop);
    ctx.fillStyle = this.flags.dark ? '#1b1f27' : '#e1e3e8';
    ctx.fillRect(0, 0, this.cssW, this.cssH);
    if (this.flags.hoop) {
      const a = this.worldToScreen({ x: -this.hoop.widthMm / 2, y: -this.hoop.heightMm / 2 });
      const b = this.worldToScreen({ x: this.hoop.widthMm / 2, y: this.hoop.heightMm / 2 });
      ctx.strokeStyle = '#b6ad9d';
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.roundRect(Math.min(a.x, b.x), Math.min(a.y, b.y), Math.abs(b.x - a.x), Math.abs(b.y - a.y), 6);
      ctx.stroke();
    }
    if (this.reference) this.strokeRange(ctx, this.reference.plan, classifyStitches(this.reference.plan), 0, this.reference.upTo, true);
  }

  /** What a finished picture depends on: the projection and its turn, the flags drawn into it and the reference plan. */
  private pictureKey(): string {
    const f = this.fit();
    // The layer shows the plan's stitches moved with it: what counts is the fit in the plan's own millimetres.
    const [cx, cy] = [f.cx - this.shift.dx, f.cy - this.shift.dy];
    const ref = this.reference ? `${planId(this.reference.plan)}:${this.reference.upTo}` : '';
    const { jumps, points, dark, hoop } = this.flags;
    return [
      f.scale,
      cx,
      cy,
      this.view.zoom,
      this.view.panX,
      this.view.panY,
      this.turn,
      this.cssW,
      this.cssH,
      this.dpr,
      this.hoop.widthMm,
      this.hoop.heightMm,
      jumps,
      points,
      dark,
      hoop,
      ref,
    ].join('|');
  }

  /** Keeps the picture once every stitch is drawn without simplification (unpinned: the budget may drop it). */
  private keepFinished(plan: StitchPlan): void {
    const key = this.pictureKey();
    if (finished.get(plan)?.key === key) return;
    const copy = this.layer.ownerDocument.createElement('canvas');
    copy.width = this.layer.width;
    copy.height = this.layer.height;
    copy.getContext('2d')!.drawImage(this.layer, 0, 0);
    finished.set(plan, { key, canvas: copy });
    const entry = `preview-bitmap:${planId(plan)}`;
    this.deps.budget?.remember(
      entry,
      SHARED_TAB,
      copy.width * copy.height * 4 + 64 * plan.stitches.length,
      () => {
        if (finished.get(plan)?.canvas === copy) finished.delete(plan);
        copy.width = copy.height = 0;
      },
      false,
    );
  }

  private append(upTo: number): void {
    if (!this.plan || !this.classes) {
      this.appended = 0;
      return;
    }
    const end = Math.min(upTo, this.plan.stitches.length);
    const from = this.drawn;
    if (end > from) {
      this.strokeRange(this.context(this.layer), this.plan, this.classes, from, end, false);
      if (this.gesture) this.simplified = true;
    }
    this.appended = Math.max(0, end - from);
    this.drawn = Math.max(this.drawn, end);
    if (end > from && end === this.plan.stitches.length && !this.simplified) this.keepFinished(this.plan);
  }

  /** Strokes runs of one kind and colour as one path each. */
  private strokeRange(ctx: CanvasRenderingContext2D, plan: StitchPlan, classes: StitchClasses, from: number, to: number, reference: boolean): void {
    const s = plan.stitches;
    const px = this.pxPerMm;
    const width = reference ? clamp(0.3 * px, 0.6, 2) : clamp(0.35 * px, 0.7, 2.5);
    const toScreen = (p: { x: number; y: number }) => (reference ? this.worldToScreen(p) : this.planToScreen(p));
    let i = Math.max(1, from);
    while (i < to) {
      const kind = classes.kind[i];
      const color = classes.color[i]!;
      if (kind === 'none' || (kind === 'jump' && !this.flags.jumps)) {
        i++;
        continue;
      }
      const runStart = i - 1;
      ctx.beginPath();
      const start = toScreen(s[i - 1]!);
      ctx.moveTo(start.x, start.y);
      let last = start;
      while (i < to && classes.kind[i] === kind && classes.color[i] === color) {
        const p = toScreen(s[i]!);
        // During a view gesture, points within 1.8 px of the last drawn one are skipped.
        if (!this.gesture || Math.abs(p.x - last.x) > 1.8 || Math.abs(p.y - last.y) > 1.8) {
          ctx.lineTo(p.x, p.y);
          last = p;
        }
        i++;
      }
      if (reference) {
        ctx.globalAlpha = 0.6;
        ctx.strokeStyle = '#8c3cc8';
        ctx.setLineDash([]);
      } else if (kind === 'jump') {
        ctx.globalAlpha = 1;
        ctx.strokeStyle = 'rgba(110, 115, 125, 0.55)';
        ctx.setLineDash([4, 3]);
      } else {
        ctx.globalAlpha = 1;
        ctx.strokeStyle = plan.threadOrder[color]?.hex ?? '#808080';
        ctx.setLineDash([]);
      }
      ctx.lineWidth = kind === 'jump' ? 1 : width;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.stroke();
      ctx.globalAlpha = 1;
      ctx.setLineDash([]);
      if (this.flags.points && !reference && kind === 'stitch') this.drawPoints(ctx, plan, runStart, i);
      this.lastPoint = last;
    }
  }

  /** Needle points of a run, each at least 3 radii from the last one drawn. */
  private drawPoints(ctx: CanvasRenderingContext2D, plan: StitchPlan, from: number, to: number): void {
    const r = clamp(0.22 * this.pxPerMm, 0.7, 2.4);
    ctx.fillStyle = this.flags.dark ? '#ffffff' : '#111111';
    let last = this.lastPoint;
    for (let k = from; k < to; k++) {
      const p = this.planToScreen(plan.stitches[k]!);
      if (last && Math.hypot(p.x - last.x, p.y - last.y) < 3 * r) continue;
      ctx.beginPath();
      ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
      ctx.fill();
      last = p;
    }
  }

  private requestHeat(upTo: number): void {
    const plan = this.plan;
    if (!plan || this.heatBlocked.has(plan)) return;
    const job = heatCells(plan, this.deps.heat);
    job.promise.then(
      (cells) => {
        if (this.plan !== plan) return;
        const picture = heatPicture(cells, this.canvas.ownerDocument);
        this.heat = picture;
        if (picture)
          this.deps.budget?.remember(
            `heat-bitmap:${planId(plan)}`,
            SHARED_TAB,
            picture.canvas.width * picture.canvas.height * 4,
            () => {
              if (this.heat === picture) this.heat = null;
            },
            false,
          );
        this.blit(upTo);
      },
      (e: unknown) => {
        // Heat of a plan no longer shown, or cancelled for newer work, is no failure of the picture.
        if (this.plan !== plan || isJobCancelled(e)) return;
        this.heatBlocked.add(plan);
        this.heatError?.(e);
      },
    );
  }

  /** Whether heat is blocked for the current plan after a failure. */
  get heatIsBlocked(): boolean {
    return !!this.plan && this.heatBlocked.has(this.plan);
  }

  /** The picture, then the overlays for positions up to `upTo`. */
  private blit(upTo: number): void {
    this.shownUpTo = upTo;
    const ctx = this.canvas.getContext('2d')!;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.backdrop, 0, 0);
    ctx.drawImage(this.layer, 0, 0);
    this.context(this.canvas);
    if (this.flags.heat && this.heat) {
      // Drawn in the plan's millimetres through the projection, so it turns and moves with the stitches.
      const o = this.planToScreen({ x: 0, y: 0 });
      const ex = this.planToScreen({ x: 1, y: 0 });
      const ey = this.planToScreen({ x: 0, y: 1 });
      const k = this.dpr;
      ctx.setTransform(k * (ex.x - o.x), k * (ex.y - o.y), k * (ey.x - o.x), k * (ey.y - o.y), k * o.x, k * o.y);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(this.heat.canvas, this.heat.x, this.heat.y, this.heat.width, this.heat.height);
      this.context(this.canvas);
    }
    const plan = this.plan;
    if (!plan || !this.classes) return;
    const end = Math.min(upTo, plan.stitches.length);
    this.drawMarkers(ctx, plan, end);
    if (end > 0) {
      const n = this.planToScreen(plan.stitches[end - 1]!);
      ctx.strokeStyle = '#d43c3c';
      ctx.lineWidth = 1.8;
      ctx.beginPath();
      ctx.moveTo(n.x - 5.5, n.y);
      ctx.lineTo(n.x + 5.5, n.y);
      ctx.moveTo(n.x, n.y - 5.5);
      ctx.lineTo(n.x, n.y + 5.5);
      ctx.stroke();
      ctx.fillStyle = '#d43c3c';
      ctx.beginPath();
      ctx.arc(n.x, n.y, 1.8, 0, Math.PI * 2);
      ctx.fill();
    }
  }

  /** The overlay markers before `end`: focus outlines, cut marks and colour-change markers. */
  overlayMarkers(end: number): { cuts: number[]; colorStarts: number[] } {
    const plan = this.plan;
    if (!plan) return { cuts: [], colorStarts: [] };
    const s = plan.stitches;
    const cuts: number[] = [];
    const colorStarts: number[] = [];
    let seenColor = -1;
    for (let i = 0; i < Math.min(end, s.length); i++) {
      if (s[i]!.cmd === 'trim' && (i === 0 || s[i - 1]!.cmd !== 'trim') && this.flags.jumps) cuts.push(i);
      const c = this.classes!.color[i]!;
      if (s[i]!.cmd === 'stitch' && c !== seenColor) {
        seenColor = c;
        colorStarts.push(i);
      }
    }
    return { cuts, colorStarts };
  }

  private drawMarkers(ctx: CanvasRenderingContext2D, plan: StitchPlan, end: number): void {
    const { cuts, colorStarts } = this.overlayMarkers(end);
    for (const c of this.focus) {
      // The block's bounds over its stitches up to `end`, by a loop: a block may hold more points than a spread call takes.
      let minX = Infinity,
        minY = Infinity,
        maxX = -Infinity,
        maxY = -Infinity;
      for (let i = 0; i < end; i++) {
        if (this.classes!.color[i] !== c) continue;
        const p = this.planToScreen(plan.stitches[i]!);
        minX = Math.min(minX, p.x - 4);
        maxX = Math.max(maxX, p.x + 4);
        minY = Math.min(minY, p.y - 4);
        maxY = Math.max(maxY, p.y + 4);
      }
      if (minX > maxX) continue;
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 3;
      ctx.strokeRect(minX, minY, maxX - minX, maxY - minY);
      ctx.strokeStyle = '#1f2430';
      ctx.lineWidth = 1.5;
      ctx.setLineDash([6, 4]);
      ctx.strokeRect(minX, minY, maxX - minX, maxY - minY);
      ctx.setLineDash([]);
    }
    for (const i of cuts) {
      const p = this.planToScreen(plan.stitches[i]!);
      ctx.fillStyle = '#ffffff';
      ctx.beginPath();
      ctx.arc(p.x, p.y, 7.5, 0, Math.PI * 2);
      ctx.fill();
      ctx.fillStyle = '#c0392b';
      ctx.font = '10px sans-serif';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText('✂', p.x, p.y);
    }
    if (!this.flags.colorChanges) return;
    colorStarts.forEach((i, n) => {
      const p = this.planToScreen(plan.stitches[i]!);
      const hex = plan.threadOrder[this.classes!.color[i]!]?.hex ?? '#808080';
      ctx.fillStyle = hex;
      ctx.beginPath();
      ctx.arc(p.x, p.y, 7, 0, Math.PI * 2);
      ctx.fill();
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 1.5;
      ctx.stroke();
      ctx.strokeStyle = '#1f2430';
      ctx.lineWidth = 0.8;
      ctx.beginPath();
      ctx.arc(p.x, p.y, 8.2, 0, Math.PI * 2);
      ctx.stroke();
      ctx.fillStyle = luminance(hex) > 0.6 ? '#111' : '#fff';
      ctx.font = 'bold 9px sans-serif';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(String(n + 1), p.x, p.y);
    });
  }
}

/** (0.299 R + 0.587 G + 0.114 B) of a six-digit hex, 0..1. */
export function luminance(hex: string): number {
  if (!/^#[0-9a-f]{6}$/i.test(hex)) return 0.5;
  const n = parseInt(hex.slice(1), 16);
  return (0.299 * ((n >> 16) & 255) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255)) / 255;
}
