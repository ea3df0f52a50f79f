import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../stores/settings/defaults';
import { centerImage, centerObjects, fitIntoHoop, objectsBounds, outsideHoop, setMultiHoopOffset, type Path } from './hoopFit';
import { newProject, type BackgroundImage } from './model';

const rect = (x0: number, y0: number, x1: number, y1: number): { path: Path } => ({
  path: {
    subpaths: [
      {
        closed: true,
        anchors: [
          { p: { x: x0, y: y0 }, hIn: null, hOut: null, smooth: false },
          { p: { x: x1, y: y0 }, hIn: null, hOut: null, smooth: false },
          { p: { x: x1, y: y1 }, hIn: null, hOut: null, smooth: false },
        ],
      },
    ],
  },
});
const hoop100 = { widthMm: 100, heightMm: 100 };

describe('hoop fit', () => {
  it('bounds cover handles and skip empty paths', () => {
    const curved = rect(0, 0, 10, 10);
    const first = curved.path.subpaths[0]!;
    const withHandle = {
      path: { subpaths: [{ ...first, anchors: [{ ...first.anchors[0]!, hOut: { x: -5, y: 20 } }, ...first.anchors.slice(1)] }] },
    };
    expect(objectsBounds([withHandle, { path: { subpaths: [] } }])).toEqual({ minX: -5, minY: 0, maxX: 10, maxY: 20 });
    expect(objectsBounds([{ path: { subpaths: [{ closed: false, anchors: [] }] } }])).toBeNull();
  });

  it('tests against the centred hoop with a tolerance', () => {
    expect(outsideHoop(null, hoop100)).toBe(false);
    expect(outsideHoop({ minX: -50.005, minY: -50, maxX: 50, maxY: 50 }, hoop100)).toBe(false);
    expect(outsideHoop({ minX: -50, minY: -50, maxX: 50, maxY: 50.02 }, hoop100)).toBe(true);
  });

  it('shrinks a design larger than the hoop to 90 % and centres it', () => {
    const fitted = fitIntoHoop([rect(0, 0, 200, 100)], hoop100);
    const b = objectsBounds(fitted)!;
    expect(b.maxX - b.minX).toBeCloseTo(90);
    expect(b.maxY - b.minY).toBeCloseTo(45);
    expect([b.minX + b.maxX, b.minY + b.maxY]).toEqual([0, 0]);
  });

  it('never enlarges a small design, only centres it', () => {
    const fitted = fitIntoHoop([rect(20, 20, 30, 30)], hoop100);
    expect(objectsBounds(fitted)).toEqual({ minX: -5, minY: -5, maxX: 5, maxY: 5 });
    expect(objectsBounds(centerObjects([rect(20, 20, 30, 40)]))).toEqual({ minX: -5, minY: -10, maxX: 5, maxY: 10 });
  });

  it('answers the same list when there is nothing to move, and never mutates its input', () => {
    const empty = [{ path: { subpaths: [] } }];
    expect(fitIntoHoop(empty, hoop100)).toBe(empty);
    const original = rect(0, 0, 200, 100);
    const snapshot = JSON.stringify(original);
    fitIntoHoop([original], hoop100);
    expect(JSON.stringify(original)).toBe(snapshot);
  });
});

describe('placing on the hoop', () => {
  it('drops a multi-hoop offset set back to zero and keeps every other record by reference', () => {
    const p = newProject(defaultSettings());
    const moved = setMultiHoopOffset(p, { x: 5, y: 0 });
    expect(moved.multiHoopOffsetMm).toEqual({ x: 5, y: 0 });
    expect(moved.palette).toBe(p.palette);
    expect(moved.hoop).toBe(p.hoop);
    expect(setMultiHoopOffset(moved, { x: 5, y: 0 })).toBe(moved);
    const back = setMultiHoopOffset(moved, { x: 0, y: 0 });
    expect('multiHoopOffsetMm' in back).toBe(false);
    expect(back.objects).toBe(p.objects);
    expect(setMultiHoopOffset(p, { x: 0, y: 0 })).toBe(p);
  });

  it('centres the background image on the hoop', () => {
    const image: BackgroundImage = { dataUrl: 'data:', xMm: 3, yMm: 4, widthMm: 40, heightMm: 20, opacity: 0.5, visible: true };
    expect(centerImage(image)).toMatchObject({ xMm: -20, yMm: -10 });
  });
});
