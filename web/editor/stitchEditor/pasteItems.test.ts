import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { pasteItems } from './pasteItems';

const object = (id: string, fields: Partial<DesignObject> = {}) =>
  ({
    id,
    name: id,
    colorId: 'rose',
    path: { subpaths: [] },
    params: { mode: 'running', stitchLenMm: 2 },
    visible: true,
    locked: false,
    ...fields,
  }) as DesignObject;

describe('pasting into a stitch file', () => {
  it('adds the objects that sew, in their colour or grey "Faden"', () => {
    const rose = { id: 'rose', hex: '#c2185b', name: 'Rose' };
    const items = pasteItems(
      [
        object('a'),
        object('b', { colorId: 'gone' }),
        object('mark', { registration: true }),
        object('none', { params: { mode: 'none' } as DesignObject['params'] }),
      ],
      [rose],
    );
    expect(items.map((i) => [i.object.id, i.color.hex, i.color.name])).toEqual([
      ['a', '#c2185b', 'Rose'],
      ['b', '#808080', 'Faden'],
    ]);
  });
});
