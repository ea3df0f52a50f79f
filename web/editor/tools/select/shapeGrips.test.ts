import { beforeAll, describe, expect, it } from 'vitest';
import { SHAPE_KINDS, shapeGeneratorObject } from '../../../document/generators/shapes';
import type { ShapeGenerator } from '../../../document/model';
import { FILL, useTestEngine } from '../../../document/testing/fixtures';
import { boundsOf } from '../../../document/edits/transforms';
import { SCALE, toolHarness } from '../testing';
import { GRIPPED_SHAPES, gripValue, paramOf, shapeGrips } from './shapeGrips';

beforeAll(useTestEngine);

const generator = (shape: string, fields: Partial<ShapeGenerator> = {}): ShapeGenerator => ({
  kind: 'shape',
  shape,
  box: { x: -20, y: -15, w: 40, h: 30 },
  params: {},
  colorId: 'c',
  stitch: FILL,
  name: shape,
  ...fields,
});

describe('shape parameter grips', () => {
  it('16 grips on 12 shapes; each grip read back at its own place gives its value, turned and placed', () => {
    expect(GRIPPED_SHAPES.reduce((n, s) => n + shapeGrips(generator(s)).length, 0)).toBe(16);
    for (const shape of GRIPPED_SHAPES) {
      const g = generator(shape, { rotationDeg: 30, placement: [1, 0, 0, 1, 5, -3] });
      for (const grip of shapeGrips(g))
        expect([shape, grip.key, gripValue(g, grip.key, grip.at)!]).toEqual([shape, grip.key, expect.closeTo(paramOf(g, grip.key), 6)]);
    }
    expect(SHAPE_KINDS.filter((k) => !GRIPPED_SHAPES.includes(k.shape)).map((k) => shapeGrips(generator(k.shape)).length)).toEqual([0, 0, 0, 0, 0, 0]);
  });

  it.each([
    ['roundRect radius stops at half the shorter side', 'roundRect', 'radius', { x: 100, y: -15 }, 0.5],
    ['bubble thickness stops at 0.5', 'bubble', 'thickness', { x: 0, y: -40 }, 0.5],
    ['a pie sweep past the top unwraps towards the previous value', 'pie', 'sweep', { x: 1, y: -15 }, 359],
  ])('%s', (_name, shape, key, pointer, expected) => {
    const g = generator(shape, shape === 'pie' ? { params: { sweep: 350 } } : {});
    expect(gripValue(g, key, pointer)).toBeCloseTo(expected);
  });

  it('dragging a grip edits the generator in one undo step', () => {
    const g = generator('star');
    const [object] = shapeGeneratorObject('gen', g);
    const h = toolHarness('select', [object], { selection: [object.id], project: { generators: { gen: g } } });
    const grip = shapeGrips(g)[0]!;
    h.down(grip.at.x, grip.at.y);
    expect(h.machine.path).toBe('select.shapeParam');
    h.move(grip.at.x * 1.5, grip.at.y * 1.5);
    expect(h.host.overlay.get().hint?.text).toMatch(/^shape\.inner \d+ %$/);
    h.up(grip.at.x * 1.5, grip.at.y * 1.5);
    expect(h.steps()).toBe(1);
    const edited = h.host.store.get().project.generators!.gen as ShapeGenerator;
    expect(edited.params.inner).toBeCloseTo(0.45 * 1.5, 2);
  });

  // A click near a grip that did not move it still committed a value read from the pointer.
  it('a press beside a grip released without moving edits nothing', () => {
    const g = generator('star');
    const [object] = shapeGeneratorObject('gen', g);
    const h = toolHarness('select', [object], { selection: [object.id], project: { generators: { gen: g } } });
    const grip = shapeGrips(g)[0]!;
    h.down(grip.at.x + 1, grip.at.y);
    expect(h.machine.path).toBe('select.shapeParam');
    h.up(grip.at.x + 1, grip.at.y);
    expect(h.steps()).toBe(0);
  });

  it.each([
    ['a mouse', 'mouse', 10],
    ['a finger', 'touch', 18],
  ] as const)('the frame of a shape with grips is wider: for %s its corner handle lies %i px beyond the shape', (_name, pointerType, outPx) => {
    const g = generator('star');
    const [object] = shapeGeneratorObject('gen', g);
    const h = toolHarness('select', [object], { selection: [object.id], project: { generators: { gen: g } } });
    const b = boundsOf(h.host.store.get().project, [object.id]);
    const press = (px: number) => {
      h.down(b.minX - px / SCALE, b.minY - px / SCALE, { pointerType });
      const path = h.machine.path;
      h.host.store.setSelection([object.id]);
      h.machine.cancel();
      return path;
    };
    expect(press(outPx)).toBe('select.scaling');
    expect(press(0)).not.toBe('select.scaling');
  });
});
