import { beforeAll, describe, expect, it } from 'vitest';
import type { Stitch, StitchFont } from '../document/model';
import { loadTestEngine } from '../document/testing/engine';
import { layoutStitchText } from '../document/text/textLayout';
import { installFontEngine, stitchTextColorChanges } from '../engine/fonts';
import { stitchPreviewLines } from './glyphPreview';

beforeAll(async () => installFontEngine(await loadTestEngine()));

const s = (x: number, y: number, cmd: Stitch['cmd'] = 'stitch'): Stitch => ({ x, y, cmd });
// A letter sewn red along its foot, then green along its head.
const twoColour: StitchFont = {
  id: 'f',
  contentVersion: 'v1',
  name: 'Duo',
  family: 'Duo',
  sizeLabel: '10 mm',
  nominalHeightMm: 10,
  letterSpacingMm: 0,
  wordSpacingMm: 2,
  glyphs: {
    C: {
      character: 'C',
      stitches: [s(0, 0), s(4, 0), s(4, 0, 'colorChange'), s(0, -4), s(4, -4)],
      threads: [
        { id: 'r', name: 'Red', hex: '#ff0000' },
        { id: 'g', name: 'Green', hex: '#00ff00' },
      ],
      advanceMm: 4,
      baselineMm: 0,
      offsetXMm: 0,
    },
  },
  source: 'letters',
};
const letters = (letterSpacingMm: number) =>
  layoutStitchText(
    'g',
    {
      kind: 'stitch-text',
      text: 'CC',
      font: twoColour,
      colorId: 'c',
      letterSpacingMm,
      rotationDeg: 0,
      origin: { x: 0, y: 0 },
      threadColorIds: { '#ff0000': '#ff0000', '#00ff00': '#00ff00' },
      colorOrder: 'safe',
    },
    [],
    null,
  );

describe('the stitch-text preview', () => {
  it('draws each part in its thread colour, an overridden colour in its place', () => {
    const lines = stitchPreviewLines(letters(10), (id) => (id === '#ff0000' ? '#123456' : id));
    expect(lines!.runs.map((r) => r.color)).toEqual(['#123456', '#00ff00']);
    expect(lines!.runs[0]!.d.match(/M/g)).toHaveLength(2);
    expect(lines!.bounds.maxX - lines!.bounds.minX).toBe(18);
  });

  it('counts the colour changes as sewn: apart, each colour once; touching, letter by letter', () => {
    expect(stitchTextColorChanges(letters(10))).toEqual({ given: 3, optimized: 1 });
    expect(stitchTextColorChanges(letters(0))).toEqual({ given: 3, optimized: 3 });
  });
});
