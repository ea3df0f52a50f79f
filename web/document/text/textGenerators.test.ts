import { beforeAll, describe, expect, it } from 'vitest';
import { useTestEngine } from '../testing/fixtures';
import { readStitchTextGenerator, readTextGenerator } from './textGenerators';

beforeAll(useTestEngine);

const glyph = {
  character: 'A',
  stitches: [
    { x: 0, y: 0, cmd: 'stitch' },
    { x: 2, y: -4, cmd: 'stitch' },
  ],
  threads: [{ id: 't', name: 'Black', hex: '#000000' }],
  advanceMm: 3,
  baselineMm: 0,
  offsetXMm: 0,
};
const font = {
  id: 'f',
  contentVersion: '1',
  name: 'F',
  family: 'F',
  sizeLabel: '10',
  nominalHeightMm: 10,
  letterSpacingMm: 0,
  wordSpacingMm: 2,
  glyphs: { A: glyph },
  source: 'letters',
};
const stitchText = { kind: 'stitch-text', text: 'A', font, colorId: 'c', letterSpacingMm: 0, rotationDeg: 0, origin: { x: 1, y: 2 } };
const outlineText = { kind: 'text', text: 'Ab', fontName: 'Serif', colorId: 'c', heightMm: 10, letterSpacingMm: 0, rotationDeg: 0, origin: { x: 0, y: 0 } };
const PUA = '\uE000';

describe('readStitchTextGenerator', () => {
  it('keeps the optional fields it knows in their valid forms', () => {
    const read = readStitchTextGenerator({
      ...stitchText,
      mirrorX: true,
      mirrorY: false,
      pathId: 'p',
      align: 'start',
      baselineOffsetMm: 1.5,
      pathAnchor: { x: 3, y: 4 },
      colorOrder: 'safe',
      threadColorIds: { '#00FF00': 'green' },
      unknown: 1,
    });
    expect(read).toMatchObject({
      mirrorX: true,
      pathId: 'p',
      baselineOffsetMm: 1.5,
      pathAnchor: { x: 3, y: 4 },
      colorOrder: 'safe',
      threadColorIds: { '#00FF00': 'green' },
    });
    expect(['mirrorY', 'align', 'unknown'].filter((k) => k in read)).toEqual([]);
    expect(readStitchTextGenerator({ ...stitchText, align: 'end' }).align).toBe('end');
  });

  it.each([
    { name: 'a text that is no string', record: { ...stitchText, text: 1 }, message: 'invalid stitch text generator' },
    { name: 'a missing rotation', record: { ...stitchText, rotationDeg: undefined }, message: 'invalid stitch text generator' },
    { name: 'an unknown colour order', record: { ...stitchText, colorOrder: 'fast' }, message: 'invalid stitch text colour order' },
    { name: 'a thread colour of three digits', record: { ...stitchText, threadColorIds: { '#0f0': 'green' } }, message: 'invalid stitch font colours' },
    { name: 'a thread colour without a palette id', record: { ...stitchText, threadColorIds: { '#00ff00': 3 } }, message: 'invalid stitch font colours' },
    { name: 'an origin without y', record: { ...stitchText, origin: { x: 1 } }, message: 'invalid point in stitch text origin' },
    { name: 'a path anchor that is no point', record: { ...stitchText, pathAnchor: [1, 2] }, message: 'invalid point in text path anchor' },
  ])('refuses $name', ({ record, message }) => {
    expect(() => readStitchTextGenerator(record)).toThrow(message);
  });

  it('refuses a font that fails its check', () => {
    expect(() => readStitchTextGenerator({ ...stitchText, font: { ...font, glyphs: { A: { ...glyph, threads: [] } } } })).toThrow();
  });
});

describe('readTextGenerator', () => {
  it('keeps aliases the text uses and the optional fields in their valid forms', () => {
    const read = readTextGenerator({
      ...outlineText,
      text: `A${PUA}`,
      glyphAliases: { [PUA]: { index: 7, name: 'orn' }, '\uE001': { index: 8 } },
      copyPosePending: true,
      stitchMode: 'satin-contour',
      align: 'start',
      pathAnchor: { x: 1, y: 1 },
      mirrorX: 1,
    });
    expect(read).toMatchObject({ glyphAliases: { [PUA]: { index: 7, name: 'orn' } }, copyPosePending: true, stitchMode: 'satin-contour', align: 'start' });
    expect(read && 'mirrorX' in read).toBe(false);
    expect(readTextGenerator({ ...outlineText, stitchMode: 'cross' })).not.toHaveProperty('stitchMode');
  });

  it.each([
    { name: 'no font name', record: { ...outlineText, fontName: null } },
    { name: 'a height that is no number', record: { ...outlineText, heightMm: '10' } },
    { name: 'no origin', record: { ...outlineText, origin: undefined } },
  ])('reads nothing from a generator with $name', ({ record }) => {
    expect(readTextGenerator(record)).toBeUndefined();
  });

  it.each([
    { name: 'aliases that are a list', aliases: [], message: 'invalid glyph aliases' },
    {
      name: 'more than 65,535 aliases',
      aliases: Object.fromEntries(Array.from({ length: 65_536 }, (_, i) => [String.fromCodePoint(0xf0000 + i), { index: 1 }])),
      message: 'invalid glyph aliases',
    },
    { name: 'an alias on an ordinary character', aliases: { a: { index: 1 } }, message: 'invalid glyph alias' },
    { name: 'an alias of index 0', aliases: { [PUA]: { index: 0 } }, message: 'invalid glyph alias' },
    { name: 'an alias of a fractional index', aliases: { [PUA]: { index: 1.5 } }, message: 'invalid glyph alias' },
    { name: 'an alias name of 513 characters', aliases: { [PUA]: { index: 1, name: 'n'.repeat(513) } }, message: 'invalid glyph alias' },
  ])('refuses $name', ({ aliases, message }) => {
    expect(() => readTextGenerator({ ...outlineText, glyphAliases: aliases })).toThrow(message);
  });
});
