import { beforeAll, describe, expect, it } from 'vitest';
import { useTestEngine } from '../../../document/testing/fixtures';
import type { SatinParams } from '../../../document/model/params';
import { toolHarness } from '../testing';
import { FreehandContext, MAX_SAMPLES } from './freehandContext';
import { MAX_PROFILE_POINTS, pressureWidthProfile } from './widthProfile';

beforeAll(useTestEngine);

/** A wavy stroke from (0, 0) to (40, 0) with n samples. */
const stroke = (n: number) => Array.from({ length: n }, (_, i) => ({ x: (40 * i) / (n - 1), y: 3 * Math.sin(i / 5) }));
const circle = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ x: 15 * Math.cos((2 * Math.PI * i) / (n - 1)), y: 15 * Math.sin((2 * Math.PI * i) / (n - 1)) }));

function draw(
  h: ReturnType<typeof toolHarness>,
  points: { x: number; y: number }[],
  mods: Parameters<typeof h.down>[2] = {},
  pressure?: (i: number) => number,
) {
  h.down(points[0]!.x, points[0]!.y, { ...mods, pressure: pressure?.(0) ?? 0.5 });
  for (let i = 1; i < points.length; i++) h.move(points[i]!.x, points[i]!.y, { ...mods, pressure: pressure?.(i) ?? 0.5 });
  const last = points.at(-1)!;
  h.up(last.x, last.y, { ...mods, pressure: pressure?.(points.length - 1) ?? 0.5 });
}

describe('freehand tool', () => {
  it('an open stroke becomes one running freehand object; a stroke back to its start closes as a fill', () => {
    const h = toolHarness('freehand', [], { view: { freehandClose: true } });
    draw(h, stroke(60));
    draw(h, circle(80));
    const [open, closed] = h.objects();
    expect(open!.name).toBe('Freehand 1');
    expect(open!.params.mode).toBe('running');
    expect(open!.path.subpaths[0]!.closed).toBe(false);
    expect(closed!.path.subpaths[0]!.closed).toBe(true);
    expect(closed!.params.mode).toBe('fill');
    expect(h.steps()).toBe(2);
  });

  it('Shift or Alt keeps a returning stroke open', () => {
    const h = toolHarness('freehand', [], { view: { freehandClose: true } });
    draw(h, circle(80), { shift: true });
    expect(h.objects()[0]!.path.subpaths[0]!.closed).toBe(false);
  });

  it('a stroke from a mouse never gets a width profile; a pen with pressure does, of 2 to 32 points', () => {
    const view = { freehandStitch: 'satin' as const, freehandPressure: true, freehandSatinWidthMm: 4 };
    const mouse = toolHarness('freehand', [], { view });
    draw(mouse, stroke(60), {}, (i) => 0.2 + i / 80);
    const m = mouse.objects()[0]!.params as SatinParams;
    expect(m.mode).toBe('satin');
    expect(m.widthProfile).toBeUndefined();
    expect(m.style).toBe('contour');
    expect(m.autoDensity).toBeUndefined();

    const pen = toolHarness('freehand', [], { view });
    draw(pen, stroke(60), { pointerType: 'pen' }, (i) => 0.2 + i / 80);
    const p = pen.objects()[0]!.params as SatinParams;
    expect(p.widthMm).toBe(4);
    expect(p.widthProfile!.length).toBeGreaterThanOrEqual(2);
    expect(p.widthProfile!.length).toBeLessThanOrEqual(MAX_PROFILE_POINTS);
    expect(p.widthProfile![0]!.widthMm).toBeLessThan(p.widthProfile!.at(-1)!.widthMm);
  });

  it('the satin width is kept in 1..8 mm in 0.1 steps', () => {
    const h = toolHarness('freehand', [], { view: { freehandStitch: 'satin', freehandSatinWidthMm: 9.37 } });
    draw(h, stroke(30));
    expect((h.objects()[0]!.params as SatinParams).widthMm).toBe(8);
  });

  it('a profile of a long stroke of changing pressure keeps at most 32 points, widths 1..8 mm', () => {
    const pts = stroke(400);
    const profile = pressureWidthProfile(
      pts,
      pts.map((_, i) => 0.5 + 0.5 * Math.sin(i / 7)),
      8,
    )!;
    expect(profile.length).toBe(MAX_PROFILE_POINTS);
    expect(profile.every((s) => s.widthMm >= 1 && s.widthMm <= 8 && s.position >= 0 && s.position <= 1)).toBe(true);
  });

  it('keeps at most 8,192 samples, the last one always', () => {
    const h = toolHarness('freehand', []);
    const c = new FreehandContext(h.host);
    c.begin({ mm: { x: 0, y: 0 }, px: { x: 0, y: 0 }, shift: false, alt: false, add: false, button: 0, pointerType: 'mouse', pressure: 0.5 });
    const samples = Array.from({ length: 10_000 }, (_, i) => ({ mm: { x: i * 0.01, y: 0 }, pressure: 0.5 }));
    c.add(samples);
    expect(c.points.length).toBeLessThanOrEqual(MAX_SAMPLES);
    expect(c.points.at(-1)).toEqual(samples.at(-1)!.mm);
  });

  it('a fit slower than 8 ms keeps the previous fit for one frame with the tail as a polyline, then fits again', () => {
    const h = toolHarness('freehand', []);
    let now = 0;
    let cost = 20;
    const c = new FreehandContext(h.host, () => (now += cost / 2));
    c.begin({ mm: { x: 0, y: 0 }, px: { x: 0, y: 0 }, shift: false, alt: false, add: false, button: 0, pointerType: 'mouse', pressure: 0.5 });
    const pts = stroke(40);
    c.add(pts.slice(0, 30).map((mm) => ({ mm, pressure: 0.5 })));
    const slow = c.preview({ shift: false, alt: false })!;
    expect(slow.subpaths).toHaveLength(1);
    c.add(pts.slice(30).map((mm) => ({ mm, pressure: 0.5 })));
    cost = 1;
    const cooled = c.preview({ shift: false, alt: false })!;
    expect(cooled.subpaths).toHaveLength(2);
    expect(cooled.subpaths[1]!.anchors.at(-1)!.p).toEqual(pts.at(-1));
    expect(c.preview({ shift: false, alt: false })!.subpaths).toHaveLength(1);
  });

  it('a tiny scribble adds nothing', () => {
    const h = toolHarness('freehand', []);
    draw(h, [
      { x: 0, y: 0 },
      { x: 0.3, y: 0.2 },
      { x: 0.5, y: 0.1 },
      { x: 0.6, y: 0.4 },
    ]);
    expect(h.objects()).toHaveLength(0);
    expect(h.host.busy).toBe(false);
  });

  it('a satin stroke keeps its zigzag on screen for the new object after the release; a running line keeps nothing', () => {
    const satin = toolHarness('freehand', [], { view: { freehandStitch: 'satin', freehandSatinWidthMm: 3 } });
    draw(satin, stroke(60));
    const object = satin.objects()[0]!;
    const hex = satin.host.store.get().project.palette.find((p) => p.id === object.colorId)!.hex;
    expect(satin.host.kept).toMatchObject({ id: object.id, hex });
    expect(satin.host.kept!.lines[0]!.length).toBeGreaterThan(20);
    expect(satin.host.overlay.get().stitches).toBeNull();

    const running = toolHarness('freehand', []);
    draw(running, stroke(60));
    expect(running.objects()).toHaveLength(1);
    expect(running.host.kept).toBeNull();
  });
});
