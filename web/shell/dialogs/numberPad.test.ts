// The number pad's editing and placement rules.
import { describe, expect, it } from 'vitest';
import { padEdit, placePad, type PadKey } from './numberPad';

describe('number pad editing', () => {
  it.each<[string, string, number, number, PadKey, { text: string; caret: number } | null]>([
    ['a digit replaces the selection', '12.5', 0, 4, '7', { text: '7', caret: 1 }],
    ['a digit goes in at the caret', '12', 1, 1, '3', { text: '132', caret: 2 }],
    ['a second comma is refused', '1,5', 3, 3, 'decimal', null],
    ['a comma over the selected comma is taken', '1,5', 1, 2, 'decimal', { text: '1,5', caret: 2 }],
    ['a point counts as a separator too', '1.5', 3, 3, 'decimal', null],
    ['minus adds a sign in front', '12', 2, 2, 'minus', { text: '-12', caret: 3 }],
    ['minus takes the sign away', '-12', 1, 1, 'minus', { text: '12', caret: 0 }],
    ['minus with the caret at the start stays at 0', '-12', 0, 0, 'minus', { text: '12', caret: 0 }],
    ['backspace at the start changes nothing', '12', 0, 0, 'backspace', null],
    ['backspace deletes the character before the caret', '123', 2, 2, 'backspace', { text: '13', caret: 1 }],
    ['backspace deletes the selection', '123', 0, 2, 'backspace', { text: '3', caret: 0 }],
  ])('%s', (_, text, start, end, key, expected) => expect(padEdit(text, start, end, key, ',')).toEqual(expected));
});

describe('number pad placement', () => {
  const viewport = { x: 0, y: 0, w: 1000, h: 700 };
  const pad = { w: 200, h: 240 };
  it.each([
    ['a field on the left half gets the pad on its right', { x: 100, y: 100, w: 80, h: 30 }, { x: 188, y: 100 }],
    ['a field near the right edge gets it on its left', { x: 880, y: 100, w: 80, h: 30 }, { x: 672, y: 100 }],
    ['near the bottom the pad is clamped up beside the field', { x: 100, y: 650, w: 80, h: 30 }, { x: 188, y: 452 }],
    ['a field as wide as the window gets the pad below it', { x: 0, y: 100, w: 1000, h: 30 }, { x: 8, y: 138 }],
  ])('%s', (_, field, expected) => expect(placePad(field, pad, viewport)).toEqual(expected));
});
