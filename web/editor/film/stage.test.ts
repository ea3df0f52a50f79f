import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import type { StitchPlan, StopHint } from '../../engine/plan';
import { StitchPlayer } from '../preview/player';
import { buildPlanInstances } from '../render/instanceBuilders';
import { appliquePieces, buildFilmInstances, filmStops, pieceState } from './filmPlan';
import { FramePainter, type Scene } from './framePainter';
import { designExtent, fitView, HOOP_COLOUR, paintBase, paintPieces, type SceneBase } from './scene';
import { initialStage } from './stageState';
import { LineStamp, ThreadLayer } from './stitchLayers';
import type { StitchRenderer } from '../render/stitchRenderer';
import { callsNamed, fakeCanvas, fakeDocument, installPath2D, type FakeCanvas } from './testing/fakeCanvas';
import { planOf } from './testing/plans';

beforeAll(installPath2D);

const hoop = { widthMm: 100, heightMm: 80 };

function sceneOf(plan: StitchPlan | null, pieces: SceneBase['pieces'] = []): Scene {
  const s = initialStage(true);
  return { plan, showJumps: false, base: { ...s, image: null, hoop, extent: designExtent(plan, hoop), pieces } };
}

describe('film instances', () => {
  it('counts, for every command index, exactly the segments drawn before it', () => {
    const plan = planOf(['stitch', 'stitch', 'jump', 'stitch', 'stitch', 'stitch', 'colorChange', 'stitch', 'trim', 'stitch', 'stitch']);
    const { set, countAtIndex } = buildFilmInstances(plan);
    // Segments end at commands 1, 4, 5 and 10 (a stitch after a stitch).
    expect([...countAtIndex]).toEqual([0, 0, 1, 1, 1, 2, 3, 3, 3, 3, 3, 4]);
    expect(set.count).toBe(4);
    // The segment drawn last before index 6 ends at command 5: its end point is the set's third.
    expect([set.segs[2 * 4 + 2], set.segs[2 * 4 + 3]]).toEqual([5, 2]);
  });

  it('greys a missing or unreadable colour lighter than the canvas does and spreads the depths from 0.07 to 0.93, 0.5 for one segment', () => {
    // Colour 0 is no six-digit hex; colours 1 and 2 have no thread.
    const plan = { ...planOf(['stitch', 'stitch', 'stitch', 'colorChange', 'stitch', 'stitch', 'colorChange', 'stitch', 'stitch']) };
    const shortHex = { ...plan, threadOrder: [{ id: 'a', hex: '#fff', name: 'Short' }] };
    const { set } = buildFilmInstances(shortHex);
    const canvas = buildPlanInstances(shortHex);
    // Against the canvas's 0.5 grey and "#808080", the row shading being the same.
    expect(Array.from({ length: set.count }, (_, k) => Math.round((set.cols[3 * k]! / canvas.cols[3 * k]!) * 10_000) / 10_000)).toEqual([
      1.1, 1.1, 1.0625, 1.0625,
    ]);
    expect(Array.from(set.depth, (d) => Math.round(d * 1000) / 1000)).toEqual([0.07, 0.357, 0.643, 0.93]);
    expect(buildFilmInstances(planOf(['stitch', 'stitch'])).set.depth[0]).toBeCloseTo(0.5);
  });
});

describe('the stage picture', () => {
  it('shows only the background and the hoop without a plan', () => {
    const { doc, made } = fakeDocument();
    const target = fakeCanvas(400, 300);
    const view = fitView(400, 300, designExtent(null, hoop), 0, 28);
    let baseCanvas: FakeCanvas | null = null;
    const painterWithBase = new FramePainter(
      { fabricGrowMm: 400, hoopWidthPx: 1.5 },
      1,
      (w, h) => (baseCanvas = fakeCanvas(w, h)) as unknown as HTMLCanvasElement,
      doc,
    );
    painterWithBase.paint(target.getContext('2d'), sceneOf(null), 0, view, new LineStamp(() => fakeCanvas() as unknown as HTMLCanvasElement));
    const base = baseCanvas!.calls;
    expect(callsNamed(base, 'fillRect')).toEqual([expect.objectContaining({ args: [0, 0, 400, 300], fillStyle: '#1b1f27' })]);
    expect(callsNamed(base, 'strokeRect')).toEqual([expect.objectContaining({ args: [-50, -40, 100, 80], strokeStyle: HOOP_COLOUR })]);
    expect(target.calls.map((c) => c.name).filter((n) => n === 'drawImage' || n === 'stroke')).toEqual(['drawImage']);
    expect(made).toHaveLength(0);
  });

  it('lays the fabric colour under the swatch, so the stage past it is that fabric too', () => {
    const { doc } = fakeDocument();
    const base = fakeCanvas(400, 300);
    const scene = sceneOf(null).base;
    paintBase(
      base.getContext('2d'),
      { ...scene, bgKind: 'fabric', fabricHex: '#336699' },
      0,
      fitView(400, 300, scene.extent, 0, 28),
      { fabricGrowMm: 400, hoopWidthPx: 1 },
      doc,
    );
    expect(callsNamed(base.calls, 'fillRect')[0]).toMatchObject({ args: [0, 0, 400, 300], fillStyle: '#336699' });
  });

  it('pans by canvas pixels whatever the turn: the design centre moves by the pan on the canvas', () => {
    const extent = { minX: 0, minY: 0, maxX: 40, maxY: 20 };
    const at = (m: readonly number[], x: number, y: number) =>
      [m[0]! * x + m[2]! * y + m[4]!, m[1]! * x + m[3]! * y + m[5]!].map((v) => Math.round(v * 1e6) / 1e6);
    for (const quarters of [0, 1, 2, 3]) {
      const still = fitView(300, 200, extent, quarters, 10, 2);
      const moved = fitView(300, 200, extent, quarters, 10, 2, { x: 30, y: -12 });
      const [x, y] = at(still.matrix, 20, 10);
      expect([quarters, ...at(moved.matrix, 20, 10)]).toEqual([quarters, x! + 30, y! - 12]);
    }
  });

  it('appends new stitches while the position grows and re-strokes when it goes back or the scale jumps', () => {
    const stamps: FakeCanvas[] = [];
    const layer = new LineStamp((w, h) => (stamps.push(fakeCanvas(w, h)), stamps.at(-1)) as unknown as HTMLCanvasElement);
    const plan = planOf(Array.from({ length: 40 }, () => 'stitch' as const));
    const target = fakeCanvas(200, 200).getContext('2d');
    const view = fitView(200, 200, designExtent(plan, hoop), 0, 28);
    const lines = () => callsNamed(stamps[0]!.calls, 'lineTo').length;

    layer.paint(target, plan, 10, view);
    expect([layer.restrokes, lines()]).toEqual([1, 9]);
    layer.paint(target, plan, 25, view);
    expect([layer.restrokes, lines()]).toEqual([1, 24]);
    layer.paint(target, plan, 25, fitView(200, 200, designExtent(plan, hoop), 1, 28, 1.3));
    expect(layer.restrokes).toBe(1);

    layer.paint(target, plan, 12, view);
    expect([layer.restrokes, lines()]).toEqual([2, 11]);
    layer.paint(target, plan, 12, fitView(200, 200, designExtent(plan, hoop), 0, 28, 1.4));
    expect(layer.restrokes).toBe(3);
  });

  it('strokes the lines straight at the view where a stamp would pass 4,096 pixels, so they stay 2.4 px wide', () => {
    const plan = planOf(Array.from({ length: 100 }, () => 'stitch' as const));
    const extent = designExtent(plan, hoop);
    const layer = new LineStamp((w, h) => fakeCanvas(w, h) as unknown as HTMLCanvasElement);
    const target = fakeCanvas(1000, 1000);
    const ctx = target.getContext('2d');
    const near = fitView(1000, 1000, extent, 1, 28, 16); // about 150 px per mm: a stamp of 15,000 px
    const onTarget = (name: string) => callsNamed(target.calls, name);

    layer.paint(ctx, plan, 60, near);
    expect([onTarget('drawImage').length, onTarget('lineTo').length]).toEqual([0, 59]);
    expect(onTarget('stroke').map((c) => c.lineWidth)).toEqual([2.4]);
    const [a, b] = onTarget('setTransform').at(-1)!.args as number[];
    expect(Math.hypot(a!, b!)).toBeCloseTo(1); // stamp pixels are the target's
    expect(layer.extend(ctx, plan, 80, near)).toBe(true);
    expect(onTarget('lineTo')).toHaveLength(79);
    expect(layer.extend(ctx, plan, 90, fitView(1000, 1000, extent, 1, 28, 16, { x: 5, y: 0 }))).toBe(false);

    // At a scale a stamp holds, the stamp again.
    layer.paint(ctx, plan, 90, fitView(1000, 1000, extent, 1, 28));
    expect(onTarget('drawImage')).toHaveLength(1);
  });
});

describe('painting a growing position', () => {
  it('paints only the new stitches onto the picture it painted last, and everything after going back', () => {
    const plan = planOf(Array.from({ length: 40 }, () => 'stitch' as const));
    const { doc } = fakeDocument();
    const painter = new FramePainter({ fabricGrowMm: 200, hoopWidthPx: 2 }, 1, (w, h) => fakeCanvas(w, h) as unknown as HTMLCanvasElement, doc);
    const layer = new LineStamp((w, h) => fakeCanvas(w, h) as unknown as HTMLCanvasElement);
    const target = fakeCanvas(300, 300);
    const ctx = target.getContext('2d');
    const view = fitView(300, 300, designExtent(plan, hoop), 0, 18);
    const counted = () => ({ images: callsNamed(target.calls, 'drawImage').length, lines: callsNamed(target.calls, 'lineTo').length });
    painter.paint(ctx, sceneOf(plan), 10, view, layer);
    expect(counted()).toEqual({ images: 2, lines: 0 }); // the base, then the stamp
    painter.paint(ctx, sceneOf(plan), 30, view, layer);
    expect(counted()).toEqual({ images: 2, lines: 20 });
    painter.paint(ctx, sceneOf(plan), 5, view, layer);
    expect(counted()).toEqual({ images: 4, lines: 20 });
    expect(layer.restrokes).toBe(2);
  });

  it('shows the jumps over all stitches as a full paint does, while the position grows', () => {
    // Jumps at 6 and 16; the stitches after each cross the jump before them.
    const plan = planOf(Array.from({ length: 30 }, (_, k) => (k === 6 || k === 16 ? ('jump' as const) : ('stitch' as const))));
    const { doc } = fakeDocument();
    const scene = { ...sceneOf(plan), showJumps: true };
    const view = fitView(300, 300, designExtent(plan, hoop), 0, 18);
    const fake = (w: number, h: number) => fakeCanvas(w, h) as unknown as HTMLCanvasElement;
    const painted = (indices: number[]) => {
      const painter = new FramePainter({ fabricGrowMm: 200, hoopWidthPx: 2 }, 1, fake, doc);
      const [layer, target] = [new LineStamp(fake), fakeCanvas(300, 300)];
      let from = 0;
      for (const index of indices) {
        from = target.calls.length;
        painter.paint(target.getContext('2d'), scene, index, view, layer);
      }
      // What the last paint put on the target: its calls, and the style and path of each stroke.
      const strokes = (c: (typeof target.calls)[number]) => [c.strokeStyle, c.lineWidth, (c.args[0] as { ops?: unknown } | undefined)?.ops];
      return target.calls.slice(from).map((c) => [c.name, ...(c.name === 'stroke' ? strokes(c) : [])]);
    };
    for (const grown of [
      [10, 25],
      [3, 12, 25],
    ])
      expect(painted(grown)).toEqual(painted([25]));
  });
});

describe('the thread look', () => {
  it('draws only the segments counted since the last position, on a tile around them', () => {
    const plan = planOf(Array.from({ length: 40 }, () => 'stitch' as const));
    const draws: { count: number; start: number; width: number }[] = [];
    const glCanvas = fakeCanvas(1, 1);
    const renderer = {
      canvas: glCanvas,
      upload: () => undefined,
      draw: (_s: number, _x: number, _y: number, width: number, _h: number, _d: number, range: { start: number; count: number }) =>
        draws.push({ ...range, width }),
    } as unknown as StitchRenderer;
    const layer = new ThreadLayer(renderer, buildFilmInstances(plan), (w, h) => fakeCanvas(w, h) as unknown as HTMLCanvasElement);
    const target = fakeCanvas(600, 600).getContext('2d');
    const view = fitView(600, 600, designExtent(plan, hoop), 0, 36);
    layer.paint(target, plan, 10, view);
    expect(layer.extend(target, plan, 14, view)).toBe(true);
    expect(layer.extend(target, plan, 12, view)).toBe(false);
    expect(draws.map(({ start, count }) => [start, count])).toEqual([
      [0, 9],
      [9, 4],
    ]);
    expect(draws[1]!.width).toBeLessThan(600);
    // The layer lacks what went onto the picture alone: it is drawn again from the start.
    layer.paint(target, plan, 12, view);
    expect(draws.at(-1)).toMatchObject({ start: 0, count: 11 });
    expect(layer.restrokes).toBe(2);
  });
});

describe('appliqué pieces', () => {
  const piece = {
    id: 'a',
    params: { mode: 'applique', fabric: 'teddy', fabricHex: '#336699' },
    path: { subpaths: [{ closed: true, anchors: [0, 1, 2].map((k) => ({ p: { x: k, y: k * k }, hIn: null, hOut: null })) }] },
  } as unknown as DesignObject;
  const hints: StopHint[] = [
    { stitchIndex: 2, messageKey: 'applique.hint.placeFabric', objectId: 'a' },
    { stitchIndex: 5, messageKey: 'applique.hint.trimFabric', objectId: 'a' },
    { stitchIndex: 7, messageKey: 'patch.hint.other', objectId: 'b' },
  ];
  const plan = planOf(['stitch', 'stitch', 'stop', 'stitch', 'stitch', 'stop', 'stitch', 'stop', 'stitch'], hints);

  it('lies enlarged from its placement stop on and on its outline from its trim stop on', () => {
    const [p] = appliquePieces(plan, [piece, { ...piece, id: 'b' }]);
    expect(appliquePieces(plan, [piece, { ...piece, id: 'b' }])).toHaveLength(1);
    expect([0, 2, 3, 5, 6, 9].map((i) => pieceState(p!, i))).toEqual([null, null, 'oversized', 'oversized', 'trimmed', 'trimmed']);
    expect(filmStops(plan).map((s) => s.pauseMs)).toEqual([1200, 1200, 400]);

    const { doc } = fakeDocument();
    const view = fitView(300, 300, designExtent(plan, hoop), 0, 28);
    const painted = (index: number) => {
      const canvas = fakeCanvas(300, 300);
      paintPieces(canvas.getContext('2d'), [p!], index, view, doc);
      return canvas.calls.filter((c) => c.name === 'fill' || c.name === 'stroke').map((c) => (c.name === 'stroke' ? `stroke ${String(c.lineWidth)}` : 'fill'));
    };
    expect(painted(2)).toEqual([]);
    expect(painted(3)).toEqual(['fill', 'stroke 6']);
    expect(painted(6)).toEqual(['fill']);
  });

  it('is what the film player rests for: 1200 ms after a fabric stop, then it plays on', () => {
    const player = new StitchPlayer();
    const pauses = new Map(filmStops(plan).map((s) => [s.index, s.pauseMs]));
    player.restAtStops((k) => pauses.get(k) ?? 0);
    player.setPlan(plan);
    player.play(0);
    player.tick(1000); // 25 stitches a second: past the first stop at once
    expect([player.state.i, player.state.playing]).toEqual([3, true]);
    player.tick(2100);
    expect(player.state.i).toBe(3);
    player.tick(2300); // the rest ended at 2200: 100 ms give 2.5 stitches
    expect(player.state.i).toBe(5);
    player.tick(2380); // the trim stop, then another rest
    expect([player.state.i, player.state.playing]).toEqual([6, true]);
    player.tick(3500);
    expect(player.state.i).toBe(6);
  });

  it('keeps what is left of a rest over a pause: playing again rests it out first', () => {
    const player = new StitchPlayer();
    player.restAtStops(() => 1200);
    player.setPlan(plan);
    player.play(0);
    player.tick(1000); // the first stop: resting until 2200
    player.toggle(1500); // paused with 700 ms of the rest left
    player.toggle(9000);
    player.tick(9600);
    expect([player.state.i, player.state.playing]).toEqual([3, true]);
    player.tick(9800); // the rest ended at 9700: 100 ms give 2.5 stitches
    expect(player.state.i).toBe(5);
    // A seek ends the rest: playing from there goes on at once, up to the next stop.
    player.tick(9880);
    player.seek(6);
    player.play(10_000);
    player.tick(10_100);
    expect(player.state.i).toBe(8);
  });
});
