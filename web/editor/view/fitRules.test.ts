import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { fitAll, fitKeyOf, fitSelection, nextQuarters, onHoopOrRotation, onStageResize, panTo, WheelAccumulator, type StageState } from './fitRules';
import { toDesign, toScreen } from './viewport';

const hoop = { widthMm: 100, heightMm: 100 };
const stage = (w: number, h: number, quarters = 0, win = { w: 1000, h: 800 }): StageState => ({ stage: { w, h }, window: win, quarters });

function square(id: string, x: number, y: number, side: number, locked = false): DesignObject {
  const a = (px: number, py: number) => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false });
  return {
    id,
    name: id,
    colorId: 'c',
    visible: true,
    locked,
    params: { mode: 'running' } as DesignObject['params'],
    path: { subpaths: [{ closed: true, anchors: [a(x, y), a(x + side, y), a(x + side, y + side), a(x, y + side)] }] },
  } as DesignObject;
}

describe('fit rules', () => {
  it('rule 1: a resize keeps and shifts the view when the window or user view allows, else refits', () => {
    const v = { scale: 3, tx: 100, ty: 80 };
    const cases = [
      { name: 'same window', userView: false, before: stage(500, 400), after: stage(520, 400), kind: 'shift', tx: 110 },
      { name: 'user view, window resized', userView: true, before: stage(500, 400), after: stage(600, 400, 0, { w: 1100, h: 800 }), kind: 'shift', tx: 150 },
      { name: 'fit view, window resized', userView: false, before: stage(500, 400), after: stage(600, 400, 0, { w: 1100, h: 800 }), kind: 'apply' },
      { name: 'user view, rotation changed', userView: true, before: stage(500, 400), after: stage(500, 400, 1), kind: 'fitScale' },
    ];
    for (const c of cases) {
      const a = onStageResize({ viewport: v, userView: c.userView }, hoop, c.before, c.after);
      expect(a.kind, c.name).toBe(c.kind);
      if (a.kind === 'shift') expect(a.viewport.tx, c.name).toBe(c.tx);
      if (a.kind !== 'none') expect(a.fitScale, c.name).toBe(3.2);
    }
  });

  it('rules 2, 3 and 5: a hoop or rotation change refits unless the user has a view; the button turns back a quarter', () => {
    expect(onHoopOrRotation(true, hoop, { w: 500, h: 400 }, 0)).toEqual({ kind: 'fitScale', fitScale: 3.2 });
    const a = onHoopOrRotation(false, hoop, { w: 500, h: 400 }, 1);
    expect(a).toEqual({ kind: 'apply', viewport: { scale: 3.2, tx: 200, ty: 250 }, fitScale: 3.2 });
    expect(onHoopOrRotation(true, hoop, { w: 500, h: 400 }, 0, true).kind).toBe('apply');
    expect([0, 1, 2, 3].map(nextQuarters)).toEqual([3, 0, 1, 2]);
  });

  it('rule 4: key 0 fits hoop and objects, F fits the unlocked selection as a user view', () => {
    const far = square('far', 100, 0, 20);
    const all = fitAll([far], hoop, { w: 500, h: 400 }, 0);
    expect(all.kind).toBe('apply');
    if (all.kind !== 'apply') return;
    const left = toScreen(all.viewport, { x: -50, y: 0 });
    const right = toScreen(all.viewport, { x: 120, y: 0 });
    expect(left.x).toBeCloseTo(40);
    expect(right.x).toBeCloseTo(460);
    expect(all.fitScale).toBe(3.2);

    const sel = fitSelection([square('s', 0, 0, 1), square('l', 40, 40, 10, true)], hoop, { w: 500, h: 400 }, 0);
    expect(sel.kind).toBe('user');
    if (sel.kind === 'user') expect(sel.viewport.scale).toBe(64); // 20 times the fit, not 320
    expect(fitSelection([square('l', 0, 0, 5, true)], hoop, { w: 500, h: 400 }, 0).kind).toBe('none');

    const ctx = { typing: false, dialogOpen: false, stitchOutActive: false };
    const key = (k: string, over = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, repeat: false, ...over });
    expect(fitKeyOf(key('0'), ctx)).toBe('all');
    expect(fitKeyOf(key('F'), ctx)).toBe('selection');
    for (const blocked of [{ ctrlKey: true }, { metaKey: true }, { altKey: true }, { repeat: true }]) expect(fitKeyOf(key('0', blocked), ctx)).toBeNull();
    for (const busy of [{ typing: true }, { dialogOpen: true }, { stitchOutActive: true }]) expect(fitKeyOf(key('f'), { ...ctx, ...busy })).toBeNull();
  });

  it('rule 6: wheel events of a frame accumulate into one viewport about the pointer', () => {
    const acc = new WheelAccumulator();
    const v = { scale: 4, tx: 200, ty: 200 };
    const pointer = { x: 300, y: 260 };
    const under = toDesign(v, pointer);
    acc.add(v, pointer, -100, 4);
    acc.add(v, pointer, -100, 4);
    const z = acc.take()!;
    expect(z.scale).toBeCloseTo(4 * Math.exp(0.3));
    expect(toDesign(z, pointer).x).toBeCloseTo(under.x);
    expect(acc.take()).toBeNull();
  });

  it('rule 8: a pan follows the pointer from its start', () => {
    const v = { scale: 4, tx: 0, ty: 0 };
    expect(panTo(v, { x: 5, y: 5 }, { x: 25, y: -5 })).toEqual({ scale: 4, tx: 20, ty: -10 });
  });
});
