// Which keys the application's shortcuts take, and when they leave a key alone.
import { describe, expect, it } from 'vitest';
import { shortcutFor, type ShortcutContext } from './appShortcuts';

const ctx: ShortcutContext = { filmActive: false, tool: 'select', hasSelection: true, canPaste: false };
const key = (k: string, mods: Partial<KeyboardEvent> = {}) => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  repeat: false,
  ...mods,
});

describe('shortcutFor', () => {
  it.each([
    ['? opens the overview', key('?'), ctx, { kind: 'shortcuts' }],
    ['Ctrl+Z undoes', key('z', { ctrlKey: true }), ctx, { kind: 'undo' }],
    ['Ctrl+Shift+Z redoes', key('Z', { ctrlKey: true, shiftKey: true }), ctx, { kind: 'redo' }],
    ['Cmd+Y redoes', key('y', { metaKey: true }), ctx, { kind: 'redo' }],
    ['Ctrl+Shift+G ungroups', key('G', { ctrlKey: true, shiftKey: true }), ctx, { kind: 'ungroup' }],
    ['Ctrl+V without objects copied does nothing', key('v', { ctrlKey: true }), ctx, null],
    ['Ctrl+C without a selection does nothing', key('c', { ctrlKey: true }), { ...ctx, hasSelection: false }, null],
    ['5 picks the rectangle', key('5'), ctx, { kind: 'tool', tool: 'rect' }],
    ['6 picks the ellipse', key('6'), ctx, { kind: 'tool', tool: 'ellipse' }],
    ['K in upper case picks the knife', key('K'), ctx, { kind: 'tool', tool: 'knife' }],
    ['T opens the text dialog', key('t'), ctx, { kind: 'text' }],
    ['a held digit repeats nothing', key('3', { repeat: true }), ctx, null],
    ['Alt with a digit is not a tool key', key('1', { altKey: true }), ctx, null],
    ['Delete with the select tool deletes', key('Delete'), ctx, { kind: 'delete' }],
    ['Delete with another tool is left alone', key('Delete'), { ...ctx, tool: 'pen' }, null],
    ['Escape with the select tool clears', key('Escape'), ctx, { kind: 'clearSelection' }],
    ['during the stitch-out film only undo works', key('1'), { ...ctx, filmActive: true }, null],
    ['undo still works during the film', key('z', { ctrlKey: true }), { ...ctx, filmActive: true }, { kind: 'undo' }],
  ])('%s', (_, e, c, action) => expect(shortcutFor(e, c)).toEqual(action));
});
