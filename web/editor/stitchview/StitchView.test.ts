import { describe, expect, it } from 'vitest';
import { MemoryBudget } from '../../engine/memoryBudget';
import type { StitchPlan } from '../../engine/plan';
import { frameToStage } from '../view/viewport';
import { classifyStitches, clampViewZoom, densityOf } from './stitchClasses';
import { StitchView } from './StitchView';
import { fakeCanvas } from './testing/fakeCanvas';

/** A canvas that records the calls made on its 2D context. */
function recordingCanvas(): { canvas: HTMLCanvasElement; calls: { name: string; args: unknown[] }[] } {
  const calls: { name: string; args: unknown[] }[] = [];
  const ctx = new Proxy(
    {},
    { get: (_t, k) => (k === 'canvas' ? undefined : (...args: unknown[]) => void calls.push({ name: String(k), args })), set: () => true },
  );
  const doc = { createElement: () => fakeCanvas() };
  return { canvas: { width: 1, height: 1, getContext: () => ctx, ownerDocument: doc } as unknown as HTMLCanvasElement, calls };
}

const plan = (cmds: StitchPlan['stitches'][number]['cmd'][]): StitchPlan => ({
  stitches: cmds.map((cmd, i) => ({ x: i, y: i % 3, cmd })),
  threadOrder: [
    { id: 'a', hex: '#ff0000', name: 'A' },
    { id: 'b', hex: '#00ff00', name: 'B' },
  ],
  stopHints: [],
  stats: {
    stitchCount: cmds.length,
    jumpCount: 0,
    trimCount: 0,
    colorChanges: 0,
    stops: 0,
    minX: 0,
    minY: 0,
    maxX: cmds.length,
    maxY: 2,
    threadMm: 10,
    estMinutes: 0,
  },
});

describe('stitch view', () => {
  it('classifies stitches, jumps and the rest, with colour indices', () => {
    const c = classifyStitches(plan(['stitch', 'stitch', 'jump', 'stitch', 'trim', 'colorChange', 'stitch', 'stitch']));
    expect(c.kind).toEqual(['none', 'stitch', 'jump', 'none', 'none', 'none', 'none', 'stitch']);
    expect(Array.from(c.color)).toEqual([0, 0, 0, 0, 0, 1, 1, 1]);
  });

  it.each([
    { name: 'high from 2.5', threadMm: 2.5 * 1.25 * 1.15 * 100 * (1 + 1e-12), band: 'high' },
    { name: 'medium from 1.2', threadMm: 1.2 * 1.25 * 1.15 * 100 * (1 + 1e-12), band: 'medium' },
    { name: 'low below', threadMm: 1.19 * 1.25 * 1.15 * 100, band: 'low' },
  ])('density band $name', ({ threadMm, band }) => {
    const stats = { ...plan(['stitch']).stats, minX: 0, maxX: 10, minY: 0, maxY: 10, threadMm };
    expect(densityOf(stats)?.band).toBe(band);
  });

  it('has no density without area, stitches or thread', () => {
    const s = plan(['stitch']).stats;
    expect(densityOf({ ...s, maxY: 0 })).toBeNull();
    expect(densityOf({ ...s, stitchCount: 0 })).toBeNull();
    expect(densityOf({ ...s, threadMm: 0 })).toBeNull();
  });

  it('outlines a focused block over its stitches drawn so far, and marks the needle with a cross and a dot', () => {
    const { canvas, calls } = recordingCanvas();
    const v = new StitchView(canvas, { heat: {} as never });
    v.setPlan(plan(['stitch', 'stitch', 'colorChange', 'stitch', 'stitch', 'stitch', 'stitch', 'stitch']), { widthMm: 100, heightMm: 100 } as never, false, 5);
    const rects = (upTo: number) => {
      calls.length = 0;
      v.setFocus([], upTo);
      v.setFocus([1], upTo);
      return calls.filter((c) => c.name === 'strokeRect').map((c) => c.args as number[]);
    };
    const [shortRect] = rects(5);
    const [longRect] = rects(8);
    // Stitches 3 and 4 are drawn at 5; 3 to 7 at 8: the outline grows with the stitch-out.
    expect(shortRect![2]).toBeLessThan(longRect![2]!);
    expect(shortRect![0]).toBeCloseTo(longRect![0]!);
    expect(calls.some((c) => c.name === 'arc' && c.args[2] === 1.8)).toBe(true);
  });

  it('clamps the zoom to 0.5..16 and keeps the point under the cursor', () => {
    expect([0.1, 0.5, 3, 16, 40, NaN, Infinity].map(clampViewZoom)).toEqual([0.5, 0.5, 3, 16, 16, 1, 1]);
    const v = new StitchView(fakeCanvas(), { heat: {} as never });
    v.resize(400, 300, 1, 0);
    v.setPlan(plan(['stitch', 'stitch', 'stitch']), null, true, 3);
    const p = { x: 120, y: 80 };
    const before = v.screenToWorld(p);
    v.setView(v.zoomAbout(2.5, p));
    const after = v.screenToWorld(p);
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
    v.setView({ zoom: 100, panX: 0, panY: 0 });
    expect(v.currentView.zoom).toBe(16);
  });

  // A wide design 100 x 50 mm centred at (50, 25) on a 400 x 200 canvas: unturned 3.44 px/mm fits its height,
  // turned once or thrice its width stands across the 172 px of height, 1.72 px/mm. The corner (100, 0) goes
  // counter-clockwise with the canvas view: right of the top, to the top left, left of the bottom, to the bottom right.
  it.each([
    { turn: 0, pxPerMm: 3.44, corner: { x: 372, y: 14 } },
    { turn: 1, pxPerMm: 1.72, corner: { x: 157, y: 14 } },
    { turn: 2, pxPerMm: 3.44, corner: { x: 28, y: 186 } },
    { turn: 3, pxPerMm: 1.72, corner: { x: 243, y: 186 } },
  ])('turned $turn quarters, a design point is where the turned canvas shows it, and back', ({ turn, pxPerMm, corner }) => {
    const wide = plan(['stitch', 'stitch']);
    wide.stats = { ...wide.stats, minX: 0, maxX: 100, minY: 0, maxY: 50 };
    const v = new StitchView(fakeCanvas(), { heat: {} as never });
    v.resize(400, 200, 1, 0);
    v.setPlan(wide, null, true, 2);
    v.setTurn(turn + 1);
    v.setView({ zoom: 1.5, panX: 30, panY: -10 });
    v.setTurn(turn);
    // A new turn fits the picture again.
    expect(v.currentView).toEqual({ zoom: 1, panX: 0, panY: 0 });
    expect(v.pxPerMm).toBeCloseTo(pxPerMm, 9);
    const shown = v.worldToScreen({ x: 100, y: 0 });
    expect(shown.x).toBeCloseTo(corner.x, 9);
    expect(shown.y).toBeCloseTo(corner.y, 9);
    // The canvas view maps that screen point back to the stage point an unturned picture of its stage size has there.
    const stage = frameToStage(shown, { left: 0, top: 0, w: 400, h: 200 }, turn);
    const stageW = turn % 2 ? 200 : 400;
    const stageH = turn % 2 ? 400 : 200;
    expect(stage.x - stageW / 2).toBeCloseTo(50 * pxPerMm, 9);
    expect(stage.y - stageH / 2).toBeCloseTo(-25 * pxPerMm, 9);
    // Zoomed about a pointer and panned, screenToWorld still inverts it and the pointer keeps its design point.
    const pointer = { x: 90, y: 140 };
    const under = v.screenToWorld(pointer);
    v.setView(v.zoomAbout(2, pointer));
    v.setView({ ...v.currentView, panX: v.currentView.panX + 7, panY: v.currentView.panY - 3 });
    const after = v.screenToWorld({ x: pointer.x + 7, y: pointer.y - 3 });
    expect(after.x).toBeCloseTo(under.x, 9);
    expect(after.y).toBeCloseTo(under.y, 9);
    const back = v.screenToWorld(v.worldToScreen({ x: 12, y: 34 }));
    expect(back.x).toBeCloseTo(12, 9);
    expect(back.y).toBeCloseTo(34, 9);
  });

  it('draws the heat picture turned with the stitches, and keeps a finished picture per turn', async () => {
    // A canvas whose context records calls and makes image data, so the heat picture can be painted.
    const calls: { name: string; args: unknown[] }[] = [];
    const ctx = new Proxy(
      {},
      {
        get: (_t, k) =>
          k === 'createImageData'
            ? (w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) })
            : (...args: unknown[]) => void calls.push({ name: String(k), args }),
        set: () => true,
      },
    );
    const doc = { createElement: () => ({ width: 1, height: 1, getContext: () => ctx, ownerDocument: doc }) };
    const canvas = { width: 1, height: 1, getContext: () => ctx, ownerDocument: doc } as unknown as HTMLCanvasElement;
    // Large enough for the worker, whose cells are 1 mm squares: three across, one down, from (10, 20).
    const big = plan(Array.from({ length: 8000 }, () => 'stitch' as const));
    const cells = new Map([
      ['10|20', 5],
      ['12|20', 9],
    ]);
    const heat = { compute: { requestPlanHeat: () => ({ promise: Promise.resolve(cells), release: () => undefined }) } };
    const budget = new MemoryBudget(1 << 30);
    const v = new StitchView(canvas, { heat: heat as never, budget });
    v.resize(400, 300, 2, 0);
    v.setPlan(big, null, true, 8000);
    v.setTurn(1);
    v.setShowHeat(true);
    await new Promise((r) => setTimeout(r));
    // The last picture drawn into a rectangle is the heat's, through the last transform set before it.
    const last = (name: string, before = calls.length, args = 0) => {
      for (let i = before - 1; i >= 0; i--) if (calls[i]!.name === name && (!args || calls[i]!.args.length === args)) return i;
      return -1;
    };
    const drawn = last('drawImage', calls.length, 5);
    const m = calls[last('setTransform', drawn)]!.args as number[];
    const [x, y, w, h] = calls[drawn]!.args.slice(1) as [number, number, number, number];
    expect([x, y, w, h]).toEqual([9.5, 19.5, 3, 1]);
    // The picture's corners land where the projection puts those design points, in device pixels.
    for (const p of [
      { x, y },
      { x: x + w, y: y + h },
    ]) {
      const s = v.worldToScreen(p);
      expect(m[0]! * p.x + m[2]! * p.y + m[4]!).toBeCloseTo(2 * s.x, 6);
      expect(m[1]! * p.x + m[3]! * p.y + m[5]!).toBeCloseTo(2 * s.y, 6);
    }
    // Turned, the design's x runs up the screen.
    expect(m[0]).toBe(0);
    expect(m[1]).toBeLessThan(0);
    // A square design on a square canvas fits alike at every turn: still, each turn draws its own finished picture.
    const square = plan(Array.from({ length: 9 }, () => 'stitch' as const));
    square.stats = { ...square.stats, minX: 0, maxX: 10, minY: -4, maxY: 6 };
    v.resize(300, 300, 1, 0);
    v.setTurn(0);
    v.setPlan(square, null, true, 9);
    v.setTurn(1);
    expect(v.appended).toBe(9);
    v.fitToView();
    expect(v.appended).toBe(0);
  });

  it('shows the picture at once after a resize or a new plan, without waiting for the player', () => {
    let shown = 0;
    const visible = fakeCanvas();
    const ctx = new Proxy({}, { get: (_t, k) => (k === 'drawImage' ? () => shown++ : () => undefined), set: () => true });
    (visible as unknown as { getContext: () => unknown }).getContext = () => ctx;
    const v = new StitchView(visible, { heat: {} as never });
    // Each showing copies the backdrop and the stitch layer.
    v.setPlan(plan(['stitch', 'stitch', 'stitch']), null, true, 3);
    expect(shown).toBe(2);
    v.resize(400, 300, 1, 3);
    expect(shown).toBe(4);
    // Asked again for what it shows, the canvas stays; a step further shows it anew.
    v.drawTo(3);
    expect(shown).toBe(4);
    v.setPlan(plan(['stitch', 'stitch', 'stitch', 'stitch']), null, true, 3);
    v.drawTo(4);
    expect(shown).toBe(8);
  });

  it('a plan moved as a whole keeps its stitch layer while the fit follows it, and is drawn anew otherwise', () => {
    const budget = new MemoryBudget(1 << 30);
    const v = new StitchView(fakeCanvas(), { heat: {} as never, budget });
    v.resize(400, 300, 1, 0);
    const p = plan(['stitch', 'stitch', 'jump', 'stitch', 'stitch']);
    v.setPlan(p, null, true, 5);
    const screenBefore = v.worldToScreen(p.stitches[3]!);
    v.movePlan(0.5, -0.25, 5);
    expect(v.appended).toBe(0);
    const screenAfter = v.worldToScreen({ x: p.stitches[3]!.x + 0.5, y: p.stitches[3]!.y - 0.25 });
    expect(screenAfter.x).toBeCloseTo(screenBefore.x, 9);
    expect(screenAfter.y).toBeCloseTo(screenBefore.y, 9);
    // The moved plan's finished picture is kept: a full redraw with the same key copies it.
    v.fitToView(5);
    expect(v.appended).toBe(0);
    // Without needle stitches the fit is the hoop's, which stays: the stitches move on screen and are drawn again.
    const jumps = plan(['jump', 'jump', 'jump']);
    jumps.stats = { ...jumps.stats, stitchCount: 0 };
    v.setPlan(jumps, null, true, 3);
    v.movePlan(1, 0, 3);
    expect(v.appended).toBe(3);
  });

  it('a lower index redraws from the start; overlays stop at upTo', () => {
    const v = new StitchView(fakeCanvas(), { heat: {} as never });
    v.resize(400, 300, 1, 0);
    v.setPlan(plan(['stitch', 'stitch', 'trim', 'trim', 'stitch', 'colorChange', 'stitch', 'stitch', 'stitch']), null, true, 0);
    v.drawTo(5);
    expect(v.appended).toBe(5);
    v.drawTo(8);
    expect(v.appended).toBe(3);
    v.drawTo(4);
    expect(v.appended).toBe(4);
    expect(v.overlayMarkers(4)).toEqual({ cuts: [2], colorStarts: [0] });
    expect(v.overlayMarkers(9)).toEqual({ cuts: [2], colorStarts: [0, 6] });
  });

  it('a finished picture is charged to the budget and copied by a full redraw with the same key', () => {
    const budget = new MemoryBudget(1 << 30);
    const p = plan(Array.from({ length: 9 }, () => 'stitch' as const));
    const v = new StitchView(fakeCanvas(), { heat: {} as never, budget });
    v.resize(400, 300, 1, 0);
    v.setPlan(p, null, true, 9);
    expect(v.appended).toBe(9);
    expect(budget.stats()).toMatchObject({ entries: 1, inactiveBytes: 400 * 300 * 4 + 64 * 9 });
    v.fitToView();
    expect(v.appended).toBe(0); // copied
    v.setDarkBackground(false);
    expect(v.appended).toBe(9); // another key: drawn
    // A picture simplified during a gesture is not kept: the gesture's end draws in full, and that is kept.
    const zoomed = { zoom: 2, panX: 5, panY: 0 };
    v.setViewLive(zoomed);
    v.endViewGesture(zoomed);
    expect(v.appended).toBe(9);
    v.setView(zoomed);
    expect(v.appended).toBe(0);
    expect(budget.stats().entries).toBe(1);
    // A budget too small drops the picture at once: the next redraw draws again.
    const tight = new StitchView(fakeCanvas(), { heat: {} as never, budget: new MemoryBudget(10) });
    tight.resize(400, 300, 1, 0);
    const q = plan(Array.from({ length: 9 }, () => 'stitch' as const));
    tight.setPlan(q, null, true, 9);
    tight.fitToView();
    expect(tight.appended).toBe(9);
  });

  it('a heat failure in the worker blocks heat for the plan until retryHeat', async () => {
    let asked = 0;
    const big = plan(Array.from({ length: 8000 }, () => 'stitch' as const));
    const heat = {
      compute: {
        requestPlanHeat: () => {
          asked++;
          const p = Promise.reject(new Error('worker failed'));
          p.catch(() => undefined);
          return { promise: p, release: () => undefined };
        },
      },
      engine: () => {
        throw new Error('not on this thread');
      },
      snapshot: () => ({}) as never,
    };
    const v = new StitchView(fakeCanvas(), { heat });
    const failures: unknown[] = [];
    v.setHeatErrorHandler((e) => failures.push(e));
    v.resize(400, 300, 1, 0);
    v.setPlan(big, null, true, 10);
    v.setShowHeat(true);
    await new Promise((r) => setTimeout(r));
    expect(failures).toHaveLength(1);
    expect(v.heatIsBlocked).toBe(true);
    v.setShowHeat(false);
    v.setShowHeat(true);
    expect(asked).toBe(1);
    v.retryHeat();
    await new Promise((r) => setTimeout(r));
    expect(asked).toBe(2);
    expect(failures).toHaveLength(2);
  });
});
