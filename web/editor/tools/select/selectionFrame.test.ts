// The resize cursors of the selection's scale handles, upright and in a turned view.
import { describe, expect, it } from 'vitest';
import { handleCursor } from './selectionFrame';

describe('handle cursors', () => {
  it.each([
    ['nw', 0, 'nwse-resize'],
    ['ne', 0, 'nesw-resize'],
    ['n', 0, 'ns-resize'],
    ['w', 2, 'ew-resize'],
    ['nw', 1, 'nesw-resize'],
    ['s', 3, 'ew-resize'],
    ['e', 1, 'ns-resize'],
  ] as const)('%s at %d quarter turns shows %s', (h, q, cursor) => expect(handleCursor(h, q)).toBe(cursor));
});
