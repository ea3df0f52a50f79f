import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { NodeSnapIndex, nodeSnapRadius } from './nodeSnapIndex';

describe('NodeSnapIndex', () => {
  const index = new NodeSnapIndex([
    { key: 'b', p: { x: 1, y: 0 } },
    { key: 'a', p: { x: -1, y: 0 } },
    { key: 'far', p: { x: 0.2, y: 5 } },
    { key: 'b-again', p: { x: 1, y: 0 } },
  ]);

  it('answers the closest target within the radius, ties to the earlier one', () => {
    expect(index.nearest({ x: 0, y: 0 }, 2)?.key).toBe('b');
    expect(index.nearest({ x: 0.9, y: 0 }, 2)?.key).toBe('b');
    expect(index.nearest({ x: 0.2, y: 4 }, 1.5)?.key).toBe('far');
    expect(index.nearest({ x: 0, y: 0 }, 0.9)).toBeNull();
  });

  it('answers nothing for a radius that is not positive and finite', () => {
    for (const r of [0, -1, Infinity, NaN]) expect(index.nearest({ x: 1, y: 0 }, r)).toBeNull();
  });

  it('takes visible objects without stitches of their own, and a radius of 8 px (12 on touch)', () => {
    const obj = (id: string, over: Partial<DesignObject> = {}) =>
      ({
        id,
        visible: true,
        path: { subpaths: [{ closed: false, anchors: [{ p: { x: 3, y: 3 } }] }] },
        ...over,
      }) as unknown as DesignObject;
    const built = NodeSnapIndex.fromObjects(
      [obj('shown'), obj('hidden', { visible: false }), obj('glyph', { stitchSource: {} as DesignObject['stitchSource'] }), obj('edited')],
      [{ key: 'hoop:center', p: { x: 0, y: 0 } }],
      (o) => o.id === 'edited',
    );
    expect(built.size).toBe(2);
    expect(built.nearest({ x: 3, y: 3 }, 1)?.key).toBe('shown:0:0');
    expect(nodeSnapRadius(4)).toBe(2);
    expect(nodeSnapRadius(4, true)).toBe(3);
  });
});
