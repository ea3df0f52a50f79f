import { describe, expect, it } from 'vitest';
import type { InstanceSet } from '../render/instanceSet';
import { toScreen, type Viewport } from '../view/viewport';
import {
  createViewMotion,
  fills,
  marginTiles,
  placement,
  REST_FRAMES,
  REST_MS,
  REST_PARTS,
  restParts,
  sameContent,
  tileSize,
  wideMargin,
  type KeptPicture,
  type PictureContent,
  type Tile,
  type ViewMotionHost,
} from './viewMotion';

const set = { count: 10 } as unknown as InstanceSet;
const content: PictureContent = { set, objects: [], palette: [], settings: 's', width: 400, height: 300, dpr: 2 };

/**
 * A canvas whose picture is a description: a whole draw writes "fresh" with
 * its view; a copy of another canvas writes "moved" with where it lands.
 */
function pictureCanvas(): HTMLCanvasElement & { picture: string } {
  const canvas = {
    width: 800,
    height: 600,
    picture: '',
    getContext: () => ({
      setTransform: () => {},
      clearRect: () => {
        canvas.picture = '';
      },
      drawImage: (src: { picture: string }, ...at: number[]) => {
        canvas.picture = `moved ${src.picture} to ${at.join(',')}`;
      },
    }),
  };
  return canvas as unknown as HTMLCanvasElement & { picture: string };
}
const fresh = (v: Viewport) => `fresh ${v.scale}|${v.tx}|${v.ty}`;

/** A host with manual frames and timers; a tile painted is recorded on the picture. */
function harness() {
  let now = 0;
  let frames = new Map<number, () => void>();
  let frameId = 0;
  const timers: { at: number; run: () => void }[] = [];
  let rests = 0;
  const painted: Tile[] = [];
  const hand = { held: false };
  const host: ViewMotionHost = {
    paintTile: (_picture, tile) => void painted.push(tile),
    requestRest: () => void rests++,
    held: () => hand.held,
    requestFrame: (run) => (frames.set(++frameId, run), frameId),
    cancelFrame: (id) => void frames.delete(id),
    setTimer: (run, ms) => {
      const t = { at: now + ms, run };
      timers.push(t);
      return t;
    },
    clearTimer: (t) => void timers.splice(timers.indexOf(t as (typeof timers)[number]), 1),
    createCanvas: pictureCanvas,
  };
  return {
    motion: createViewMotion(host),
    frame: () => {
      const due = frames;
      frames = new Map();
      due.forEach((f) => f());
    },
    /** The frames a rest waits for after its quiet time. */
    restFrames: () => {
      for (let i = 0; i < REST_FRAMES; i++) {
        const due = frames;
        frames = new Map();
        due.forEach((f) => f());
      }
    },
    wait: (ms: number) => {
      now += ms;
      for (const t of timers.filter((t) => t.at <= now)) {
        timers.splice(timers.indexOf(t), 1);
        t.run();
      }
    },
    rests: () => rests,
    painted,
    hand,
  };
}

describe('the picture in motion', () => {
  it('lands each design point where a fresh draw at the new view puts it', () => {
    const from: Viewport = { scale: 3, tx: 200, ty: 150 };
    const margin = { x: 120, y: 90 };
    const p: KeptPicture = { canvas: { width: (400 + 240) * 2, height: (300 + 180) * 2 } as HTMLCanvasElement, viewport: from, margin, content };
    for (const to of [
      { scale: 3, tx: 260, ty: 120 },
      { scale: 4.2, tx: 180, ty: 170 },
      { scale: 2.5, tx: 210, ty: 160 },
    ]) {
      const at = placement(p, to);
      const k = to.scale / from.scale;
      for (const mm of [
        { x: 0, y: 0 },
        { x: -31, y: 12.5 },
      ]) {
        // The point's device pixel in the larger picture, carried by the placement.
        const inPicture = toScreen(from, mm);
        const carried = { x: at.x + (inPicture.x + margin.x) * 2 * k, y: at.y + (inPicture.y + margin.y) * 2 * k };
        const wanted = toScreen(to, mm);
        expect(carried.x).toBeCloseTo(wanted.x * 2, 6);
        expect(carried.y).toBeCloseTo(wanted.y * 2, 6);
      }
    }
  });

  it('cuts the margin into tiles of at most its size that with the view cover the larger picture', () => {
    for (const [w, h, dpr] of [
      [400, 300, 2],
      [1599, 1001, 1],
      [3000, 800, 2],
    ] as const) {
      const m = wideMargin(w, h, dpr);
      expect((w + 2 * m.x) * dpr).toBeLessThanOrEqual(Math.max(4096, w * dpr));
      const margin = marginTiles(w, h, m);
      const size = tileSize(w, h, m);
      expect(margin.every((t) => t.w <= size.w && t.h <= size.h)).toBe(true);
      const tiles = [...margin, { x: m.x, y: m.y, w, h }];
      // Sampled on a grid of points, each lies in one tile or in the view; a tile may reach into the view.
      const covered = (x: number, y: number) => tiles.some((t) => x > t.x && x < t.x + t.w && y > t.y && y < t.y + t.h);
      const inMargin = (x: number, y: number) => margin.some((t) => x > t.x && x < t.x + t.w && y > t.y && y < t.y + t.h);
      for (let x = 0.5; x < w + 2 * m.x; x += 53) for (let y = 0.5; y < h + 2 * m.y; y += 53) expect(covered(x, y)).toBe(true);
      // No cell wholly inside the view is painted again.
      expect(inMargin(m.x + w / 2, m.y + h / 2)).toBe(false);
    }
  });

  it('moves the kept picture while the view moves, and the resting frame is a fresh draw', () => {
    const h = harness();
    const target = pictureCanvas();
    const start: Viewport = { scale: 3, tx: 200, ty: 150 };
    // The first frame has nothing kept: drawn whole, then kept, and its margin painted a tile a frame.
    expect(h.motion.move(target, content, start)).toBe(false);
    target.picture = fresh(start);
    h.motion.rested(target, start, content);
    h.frame();
    h.frame();
    expect(h.painted).toHaveLength(2);
    // The view moves: every frame is the kept picture moved, none is drawn whole, no tile holds it up.
    let v = start;
    for (let i = 1; i <= 5; i++) {
      v = { scale: 3, tx: 200 + 10 * i, ty: 150 - 5 * i };
      expect(h.motion.move(target, content, v)).toBe(true);
      expect(target.picture).toMatch(/^moved moved fresh 3\|200\|150 to /);
      h.frame();
      h.wait(REST_MS / 2);
    }
    expect(h.painted).toHaveLength(2);
    expect(h.rests()).toBe(0);
    // A frame slower than REST_MS is no rest: the view changes again before the frames after the quiet time.
    h.wait(REST_MS);
    v = { ...v, tx: v.tx + 10 };
    expect(h.motion.move(target, content, v)).toBe(true);
    h.frame();
    expect(h.rests()).toBe(0);
    // Quiet for REST_MS and REST_FRAMES frames: the host is asked for the whole frame, which the motion leaves to it.
    h.wait(REST_MS);
    h.restFrames();
    expect(h.rests()).toBe(1);
    expect(h.motion.move(target, content, v)).toBe(false);
    target.picture = fresh(v);
    h.motion.rested(target, v, content);
    expect(target.picture).toBe(fresh(v));
    // Another frame at the rested view (an unrelated redraw) is drawn whole too, and so is other content.
    expect(h.motion.move(target, content, v)).toBe(false);
    expect(h.motion.move(target, { ...content, set: { count: 11 } as unknown as InstanceSet }, { ...v, tx: 0 })).toBe(false);
    expect(sameContent(content, { ...content, palette: [] })).toBe(false);
  });

  it('holds the whole redraw back while the gesture is held and the moved picture fills the view, until the release', () => {
    const h = harness();
    const target = pictureCanvas();
    const start: Viewport = { scale: 3, tx: 200, ty: 150 };
    h.motion.move(target, content, start);
    h.motion.rested(target, start, content);
    const tiles = marginTiles(content.width, content.height, wideMargin(content.width, content.height, content.dpr)).length;
    for (let i = 0; i < tiles; i++) h.frame();
    // A pause in a held pan within the painted margin: no whole redraw until the hand lets go.
    h.hand.held = true;
    h.motion.move(target, content, { ...start, tx: 260 });
    h.wait(REST_MS * 4);
    h.restFrames();
    expect([h.rests(), h.motion.moving()]).toEqual([0, true]);
    h.hand.held = false;
    h.motion.released();
    expect(h.rests()).toBe(1);
    // Beyond what the picture holds, the rest comes in the held gesture too, and so it does with a margin not yet painted.
    const far: Viewport = { ...start, tx: 200 + content.width };
    h.motion.rested(target, { ...start, tx: 260 }, content);
    h.hand.held = true;
    h.motion.move(target, content, far);
    h.wait(REST_MS);
    h.restFrames();
    expect(h.rests()).toBe(2);
    h.motion.rested(target, far, content);
    h.motion.move(target, content, { ...far, tx: far.tx + 20 });
    h.wait(REST_MS);
    h.restFrames();
    expect(h.rests()).toBe(3);
  });

  it('draws the frame at rest in whole-pixel bands from the top that together are the frame', () => {
    for (const [w, h] of [
      [1600, 1000],
      [801, 7],
      [5, 3],
      [640, 1],
    ] as const) {
      const parts = restParts(w, h);
      expect(parts.length).toBeLessThanOrEqual(REST_PARTS);
      let y = 0;
      for (const p of parts) {
        expect([p.x, p.y, p.w, Number.isInteger(p.h) && p.h > 0]).toEqual([0, y, w, true]);
        y += p.h;
      }
      expect(y).toBe(h);
    }
  });

  it('settles over frames beside the moved picture, and gives the settling up when the view moves again', () => {
    const h = harness();
    const target = pictureCanvas();
    const start: Viewport = { scale: 3, tx: 200, ty: 150 };
    h.motion.move(target, content, start);
    h.motion.rested(target, start, content);
    const v = { ...start, tx: 240 };
    h.motion.move(target, content, v);
    expect(h.motion.settling(content)).toBe(false);
    h.wait(REST_MS);
    h.restFrames();
    // The rest is due: frames at this view are the host's to draw, band by band, while the picture moved last stays.
    expect([h.rests(), h.motion.settling(content), h.motion.settling({ ...content, palette: [] })]).toEqual([1, true, false]);
    expect(h.motion.move(target, content, v)).toBe(false);
    expect(h.motion.moving()).toBe(true);
    // The hand moves the view before the last band is in: the picture moves again and the rest waits for the next quiet.
    expect(h.motion.move(target, content, { ...v, tx: 250 })).toBe(true);
    expect(h.motion.settling(content)).toBe(false);
    h.wait(REST_MS);
    h.restFrames();
    expect([h.rests(), h.motion.settling(content)]).toEqual([2, true]);
    h.motion.rested(target, { ...v, tx: 250 }, content);
    expect([h.motion.settling(content), h.motion.moving()]).toEqual([false, false]);
  });

  it('counts the view covered by the frame drawn whole and the margin tiles painted so far', () => {
    const start: Viewport = { scale: 3, tx: 200, ty: 150 };
    const margin = wideMargin(content.width, content.height, content.dpr);
    const p: KeptPicture = {
      canvas: { width: (content.width + 2 * margin.x) * 2, height: (content.height + 2 * margin.y) * 2 } as HTMLCanvasElement,
      viewport: start,
      margin,
      content,
    };
    const all = marginTiles(content.width, content.height, margin);
    // The tiles of the column left of the frame that reach into its rows.
    const leftColumn = all.filter((t) => t.x === 0 && t.y + t.h > margin.y && t.y < margin.y + content.height);
    const cases: [string, Viewport, Tile[], boolean][] = [
      ['a pan to the right over the painted left column', { ...start, tx: 230 }, leftColumn, true],
      ['the same pan with one of its tiles unpainted', { ...start, tx: 230 }, leftColumn.slice(1), false],
      ['the same pan with only the other tiles painted', { ...start, tx: 230 }, all.filter((t) => !leftColumn.includes(t)), false],
      ['a pan beyond the whole picture', { ...start, tx: 200 + margin.x + 1 }, all, false],
      ['a zoom in, inside the frame', { scale: 6, tx: 200, ty: 150 }, [], true],
      ['a zoom out wider than the picture', { scale: 1.5, tx: 200, ty: 150 }, all, false],
    ];
    for (const [what, v, painted, covered] of cases) expect(fills(p, v, painted), what).toBe(covered);
  });
});
