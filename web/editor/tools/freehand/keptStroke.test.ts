import { describe, expect, it } from 'vitest';
import { keepsPreview, keptStandsIn, type KeptStroke } from './keptStroke';

describe('a released freehand stroke', () => {
  const on = { stitchView: true, liveCalc: true, joined: false };
  it.each([
    ['a closed running stroke', { ...on, closed: true, satin: false }, true],
    ['an open satin stroke', { ...on, closed: false, satin: true }, true],
    ['an open running stroke, whose stitches the canvas draws as fast as the preview', { ...on, closed: false, satin: false }, false],
    ['a closed stroke with the stitch view off', { ...on, closed: true, satin: false, stitchView: false }, false],
    ['a closed stroke with live calculation off', { ...on, closed: true, satin: false, liveCalc: false }, false],
    ['a closed stroke in a joined sector', { ...on, closed: true, satin: false, joined: true }, false],
  ])('%s keeps its preview: %s', (_name, stroke, kept) => {
    expect(keepsPreview(stroke)).toBe(kept);
  });

  const kept: KeptStroke = {
    id: 'new',
    tabId: 't1',
    hex: '#112233',
    lines: [
      [
        { x: 0, y: 0 },
        { x: 1, y: 1 },
      ],
    ],
  };
  const now = { tabId: 't1', objectIds: new Set(['a', 'new']), stitchPictureIds: 'a', stitchesShown: true };
  it.each([
    ['while the canvas draws only the other objects', now, true],
    ['no longer once the canvas draws its stitches', { ...now, stitchPictureIds: 'a\nnew' }, false],
    ['not for an id that only contains it', { ...now, stitchPictureIds: 'a\nnewer' }, true],
    ['not after an undo removed the object', { ...now, objectIds: new Set(['a']) }, false],
    ['not on another tab', { ...now, tabId: 't2' }, false],
    ['not once the stitches are hidden', { ...now, stitchesShown: false }, false],
  ])('stands in %s', (_name, canvas, standsIn) => {
    expect(keptStandsIn(kept, canvas)).toBe(standsIn);
  });
});
