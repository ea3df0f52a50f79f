import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { listOutlineGlyphs } from '../document/text/glyphAliases';
import { glyphPreviewFontBytes } from './glyphPreviewFont';
import { fontPreview, renderPreview } from './fontPreview';
import { describe, expect, it } from 'vitest';
import * as opentype from 'opentype.js';
import type { OutlineFont } from '../document/text/glyphAliases';
import type { Path, Point } from '../document/model';
import { parseFontFile, sanitizeCmap, type LetteringFont } from './fontFront';
import { capHeightUnits, isComplexFont, layoutOutlineText, resolvedStitchMode } from './outlineLayout';

const DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const haveDejaVu = existsSync(DEJAVU);
const dejavuBytes = haveDejaVu ? new Uint8Array(readFileSync(DEJAVU)) : null;
const dejavu = dejavuBytes ? parseFontFile(dejavuBytes, 'DejaVuSans.ttf') : null;
// The oracle (tools/make_layout_oracle.py) holds for the font file it was made from.
const oracle = JSON.parse(readFileSync(new URL('./fixtures/dejavu-sans-layout.json', import.meta.url), 'utf8')) as {
  sha256: string;
  unitsPerEm: number;
  declaredCapHeight: number | null;
  hTop: number;
  lines: { text: string; glyphs: { char: string; penX: number; bounds: number[] }[] }[];
};
const oracleFont = dejavuBytes !== null && createHash('sha256').update(dejavuBytes).digest('hex') === oracle.sha256;

/** The exact bounds of a path's lines and cubic curves, found by sampling each curve finely. */
function curveBounds(path: Path) {
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  const add = (p: Point) => {
    box.minX = Math.min(box.minX, p.x);
    box.minY = Math.min(box.minY, p.y);
    box.maxX = Math.max(box.maxX, p.x);
    box.maxY = Math.max(box.maxY, p.y);
  };
  for (const s of path.subpaths) {
    s.anchors.forEach((a, i) => {
      const b = s.anchors[(i + 1) % s.anchors.length]!;
      const c1 = a.hOut ?? a.p;
      const c2 = b.hIn ?? b.p;
      for (let k = 0; k <= 256; k++) {
        const t = k / 256;
        const u = 1 - t;
        const w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t] as const;
        add({ x: w[0] * a.p.x + w[1] * c1.x + w[2] * c2.x + w[3] * b.p.x, y: w[0] * a.p.y + w[1] * c1.y + w[2] * c2.y + w[3] * b.p.y });
      }
    });
  }
  return box;
}

/** An sfnt with one cmap table whose encoding records point at subtables of the given formats. */
function sfntWithCmap(formats: number[], version = 0x00010000): Uint8Array {
  const cmapAt = 12 + 16;
  const subtablesAt = 4 + formats.length * 8;
  const bytes = new Uint8Array(cmapAt + subtablesAt + formats.length * 2);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, version);
  view.setUint16(4, 1);
  view.setUint32(12, 0x636d6170);
  view.setUint32(12 + 8, cmapAt);
  view.setUint16(cmapAt + 2, formats.length);
  formats.forEach((format, i) => {
    view.setUint16(cmapAt + 4 + i * 8, 3);
    view.setUint32(cmapAt + 4 + i * 8 + 4, subtablesAt + i * 2);
    view.setUint16(cmapAt + subtablesAt + i * 2, format);
  });
  return bytes;
}

const recordOffsets = (bytes: Uint8Array) => {
  const view = new DataView(bytes.buffer);
  return Array.from({ length: view.getUint16(28 + 2) }, (_, i) => view.getUint32(28 + 4 + i * 8 + 4));
};

describe('sanitizeCmap', () => {
  it.each([
    { name: 'format 6 is pointed at the format 4 subtable', formats: [6, 4], offsets: [22, 22] },
    { name: 'format 12 ranks with 4: the first of the best wins', formats: [0, 12, 4, 6], offsets: [36, 38, 40, 38] },
    { name: 'formats 0 and 14 serve when nothing better exists', formats: [2, 0], offsets: [22, 22] },
  ])('$name', ({ formats, offsets }) => {
    const repaired = sanitizeCmap(sfntWithCmap(formats));
    expect(repaired).not.toBeNull();
    expect(recordOffsets(repaired!)).toEqual(offsets);
  });

  it.each([
    { name: 'all supported: nothing to change', bytes: sfntWithCmap([4, 12]) },
    { name: 'nothing supported', bytes: sfntWithCmap([6, 2]) },
    { name: 'not an sfnt', bytes: sfntWithCmap([6, 4], 0x12345678) },
    { name: 'too short', bytes: new Uint8Array(11) },
    { name: 'cmap offset beyond the data', bytes: sfntWithCmap([6, 4]).slice(0, 40) },
  ])('no repair: $name', ({ bytes }) => {
    expect(sanitizeCmap(bytes)).toBeNull();
  });
});

/** A font of square glyphs: "H" 700 units high unless told, no declared cap height, a kerning pair. */
function squareFont(options: { hTop?: number; noH?: boolean; upm?: number } = {}): OutlineFont & Pick<LetteringFont, 'kerning' | 'declaredCapHeight'> {
  const upm = options.upm ?? 1000;
  const square = (top: number) => [
    { type: 'M', x: 0, y: 0 },
    { type: 'L', x: 500, y: 0 },
    { type: 'L', x: 500, y: top },
    { type: 'L', x: 0, y: top },
    { type: 'Z' },
  ];
  const chars = options.noH ? ['A', 'V'] : ['A', 'V', 'H'];
  return {
    unitsPerEm: upm,
    numGlyphs: chars.length + 1,
    declaredCapHeight: 0,
    kerning: (l, r) => (l === 1 && r === 2 ? -100 : 0),
    charToGlyphIndex: (c) => chars.indexOf(c) + 1,
    glyph: (i) => {
      if (i === 0) return { unicodes: [], path: { commands: [], boundingBox: { x1: 0, y1: 0, x2: 0, y2: 0 } } };
      const top = chars[i - 1] === 'H' ? (options.hTop ?? 700) : 700;
      return { unicodes: [chars[i - 1]!.codePointAt(0)!], advanceWidth: 600, path: { commands: square(top), boundingBox: { x1: 0, y1: 0, x2: 500, y2: top } } };
    },
  };
}

describe('layoutOutlineText', () => {
  it.each([
    { name: 'cap height from the top of "H"', font: squareFont({ hTop: 500 }), units: 500 },
    { name: 'no "H": 0.7 em', font: squareFont({ noH: true, upm: 2000 }), units: 1400 },
    { name: 'an "H" of no height: 0.7 em', font: squareFont({ hTop: 0 }), units: 700 },
  ])('$name', ({ font, units }) => expect(capHeightUnits(font)).toBe(units));

  it('kerns, spaces, advances missing characters by half an em and stacks lines 1.2 em apart', () => {
    const font = squareFont();
    // scale = 10 mm / 700 units; advance 600 units; kerning A→V -100 units.
    const scale = 10 / 700;
    const { glyphs, missingChars, bounds } = layoutOutlineText(font, 'AV\n€A', { heightMm: 10, letterSpacingMm: 1 });
    const left = (i: number) => glyphs[i]!.path.subpaths[0]!.anchors[0]!.p;
    expect(glyphs.map((g) => g.char)).toEqual(['A', 'V', 'A']);
    expect(left(1).x).toBeCloseTo((600 - 100) * scale + 1, 9);
    expect(left(2).x).toBeCloseTo(500 * scale + 1, 9);
    expect(left(2).y).toBeCloseTo(1.2 * 1000 * scale, 9);
    expect(missingChars).toEqual(['€']);
    expect(bounds!.minY).toBeCloseTo(-10, 9);
  });

  it('a line of only missing characters still advances the lines', () => {
    const { glyphs } = layoutOutlineText(squareFont(), '€€\nA', { heightMm: 7, letterSpacingMm: 0 });
    expect(glyphs).toHaveLength(1);
    expect(glyphs[0]!.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 0, y: 1.2 * 1000 * 0.01 });
  });

  it('white space is not missing; nothing drawn gives no bounds', () => {
    expect(layoutOutlineText(squareFont(), '  \n ', { heightMm: 20, letterSpacingMm: 0 })).toEqual({ glyphs: [], missingChars: [], bounds: null });
  });
});

describe.skipIf(!haveDejaVu)('DejaVu Sans', () => {
  const font = dejavu!.font;
  it('reads name, cap height and the Latin kerning', () => {
    // Its subfamily is "Book", not "Regular": the display name keeps it.
    expect(dejavu!.name).toBe('DejaVu Sans Book');
    expect(font.postscriptNames).toContain('DejaVuSans');
    expect(capHeightUnits(font)).toBe(1493);
    expect(font.kerning(font.charToGlyphIndex('A'), font.charToGlyphIndex('V'))).toBeLessThan(0);
  });

  it('"Anna" at 20 mm is four closed letters 20 mm high at the cap', () => {
    const { glyphs, bounds } = layoutOutlineText(font, 'Anna', { heightMm: 20, letterSpacingMm: 0 });
    expect(glyphs.map((g) => g.char)).toEqual(['A', 'n', 'n', 'a']);
    expect(glyphs.every((g) => g.path.subpaths.every((s) => s.closed && s.anchors.length >= 3))).toBe(true);
    expect(bounds!.minY).toBeCloseTo(-20, 1);
    // Quadratic curves become cubic handles; "a" has smooth anchors.
    expect(glyphs[3]!.path.subpaths.some((s) => s.anchors.some((a) => a.smooth && a.hIn && a.hOut))).toBe(true);
  });

  it.each([
    { heightMm: 17.9, mode: 'satin-centerline' },
    { heightMm: 18, mode: 'fill' },
  ])('auto at $heightMm mm is $mode', ({ heightMm, mode }) => {
    expect(isComplexFont(font)).toBe(false);
    expect(resolvedStitchMode(font, heightMm, 'auto')).toBe(mode);
    expect(resolvedStitchMode(font, heightMm, 'satin-contour')).toBe('satin-contour');
  });

  it('builds the alias font of the text field: the aliased glyph under its private-use code point', () => {
    const aliased = font.charToGlyphIndex('&');
    const bytes = glyphPreviewFontBytes(font, { '\u{F0000}': { index: aliased } }, 'lq-glyph-preview-1');
    const alias = parseFontFile(new Uint8Array(bytes!), 'alias.ttf').font;
    const index = alias.charToGlyphIndex('\u{F0000}');
    expect([alias.numGlyphs, index]).toEqual([2, 1]);
    expect(alias.glyph(index)!.path.commands.length).toBe(font.glyph(aliased)!.path.commands.length);
    expect(glyphPreviewFontBytes(font, {}, 'x')).toBeNull();
  });
});

// HarfBuzz's pen positions (its kerning by script) and fontTools' exact glyph bounds, the em and the top of "H".
describe.skipIf(!oracleFont)('DejaVu Sans laid out as HarfBuzz and fontTools place it', () => {
  it('puts each glyph of two kerned lines where the oracle does, curves and all', () => {
    const heightMm = 20;
    expect(oracle.declaredCapHeight).toBeNull();
    expect(capHeightUnits(dejavu!.font)).toBe(oracle.hTop);
    const scale = heightMm / oracle.hTop;
    const { glyphs } = layoutOutlineText(dejavu!.font, oracle.lines.map((l) => l.text).join('\n'), { heightMm, letterSpacingMm: 0 });
    const expected = oracle.lines.flatMap((line, row) =>
      line.glyphs.map(({ char, penX, bounds: [x1, y1, x2, y2] }) => {
        const baseline = row * 1.2 * oracle.unitsPerEm * scale;
        return { char, box: [(penX + x1!) * scale, baseline - y2! * scale, (penX + x2!) * scale, baseline - y1! * scale] };
      }),
    );
    expect(glyphs.map((g) => g.char)).toEqual(expected.map((e) => e.char));
    glyphs.forEach((g, i) => {
      const b = curveBounds(g.path);
      [b.minX, b.minY, b.maxX, b.maxY].forEach((v, k) => expect(v, `${g.char} #${i} side ${k}`).toBeCloseTo(expected[i]!.box[k]!, 2));
    });
    // "AV" is kerned: the V starts 131 units before the A's advance ends.
    expect(oracle.lines[0]!.glyphs[1]!.penX).toBe(1270);
  });
});

// Small fonts made by tools/make_font_fixtures.py: CFF and TrueType outlines, WOFF 1 and 2, a format-6-only
// character map, and each fallback of the cap height (OS/2, the top of "H", 0.7 em).
describe('the font fixtures', () => {
  const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`./fixtures/${name}`, import.meta.url)));

  it.each([
    { file: 'cff-cap.otf', name: 'Fixture Cff', capHeight: 720 },
    { file: 'glyf-h.ttf', name: 'Fixture Glyf H', capHeight: 650 },
    { file: 'glyf-plain.woff', name: 'Fixture Plain', capHeight: 700 },
  ])('$file: read, its cap height $capHeight, "AV" laid out closed and kerned by nothing', ({ file, name, capHeight }) => {
    const parsed = parseFontFile(fixture(file), file);
    expect(parsed.name).toBe(name);
    expect(capHeightUnits(parsed.font)).toBe(capHeight);
    const { glyphs, missingChars } = layoutOutlineText(parsed.font, 'AVé', { heightMm: 10, letterSpacingMm: 0 });
    expect(missingChars).toEqual(['é']);
    expect(glyphs.map((g) => g.char)).toEqual(['A', 'V']);
    expect(glyphs.every((g) => g.path.subpaths.length === 1 && g.path.subpaths[0]!.closed && g.path.subpaths[0]!.anchors.length === 3)).toBe(true);
    // The advance of "A" is 600 units: at the cap height's scale the "V" starts 600 / capHeight × 10 mm after it.
    const starts = glyphs.map((g) => Math.min(...g.path.subpaths[0]!.anchors.map((a) => a.p.x)));
    expect(starts[1]! - starts[0]!).toBeCloseTo((600 / capHeight) * 10, 6);
    // The list's preview draws at 1000 units to the em, whatever gives the cap height.
    const a = parsed.font.glyph(parsed.font.charToGlyphIndex('A'))!.path.boundingBox;
    expect(Number(renderPreview(parsed.font, 'A')!.viewBox.split(' ')[3])).toBeCloseTo(((a.y2 - a.y1) * 1000) / parsed.font.unitsPerEm, 1);
  });

  it('previews a font that writes none of the samples with the first characters of its own map', () => {
    const font = parseFontFile(fixture('cff-cap.otf'), 'cff-cap.otf').font;
    expect(font.codePoints()).toEqual([0x41, 0x48, 0x56]);
    expect(fontPreview(font, 'Fixture Cff').sample).toEqual(renderPreview(font, 'AHV'));
  });

  it('previews from the characters of its own map that render, testing at most 48', () => {
    const font = parseFontFile(fixture('cff-cap.otf'), 'cff-cap.otf').font;
    // Glyph 9 draws what glyph 0 draws: a blank box, as in fonts that map characters they lack.
    const mapping = (blanks: number): LetteringFont =>
      Object.assign(Object.create(font) as LetteringFont, {
        codePoints: () => [...Array.from({ length: blanks }, (_, i) => 0x100 + i), 0x41, 0x48, 0x56],
        charToGlyphIndex: (c: string) => (c.codePointAt(0)! >= 0x100 ? 9 : font.charToGlyphIndex(c)),
        glyph: (index: number) => font.glyph(index === 9 ? 0 : index),
      });
    expect(fontPreview(mapping(1), 'Fixture Cff').sample).toEqual(renderPreview(font, 'AHV'));
    expect(fontPreview(mapping(46), 'Fixture Cff').sample).toEqual(renderPreview(font, 'AH'));
    expect(fontPreview(mapping(48), 'Fixture Cff').sample).toBeNull();
  });

  it('refuses a font in which no glyph draws an outline', () => {
    const glyph = (name: string, unicode?: number) => new opentype.Glyph({ name, unicode, advanceWidth: 600, path: new opentype.Path() });
    const blank = new opentype.Font({
      familyName: 'Blank',
      styleName: 'Regular',
      unitsPerEm: 1000,
      ascender: 800,
      descender: -200,
      glyphs: [glyph('.notdef'), glyph('A', 0x41), glyph('B', 0x42)],
    });
    expect(() => parseFontFile(new Uint8Array(blank.toArrayBuffer()), 'blank.otf')).toThrow('font-no-outlines');
  });

  it.each([
    { name: 'plain letters', corners: 3, contours: 1, complex: false },
    { name: '89 commands a letter', corners: 88, contours: 1, complex: false },
    { name: '90 commands a letter', corners: 89, contours: 1, complex: true },
    { name: 'six contours a letter', corners: 3, contours: 6, complex: true },
  ])('"auto" at 10 mm in a font of $name: $complex as complex', ({ corners, contours, complex }) => {
    // Each sample letter: `contours` polygons of `corners` corners (a move, corners - 1 lines and a close each).
    const outline = () => {
      const path = new opentype.Path();
      for (let c = 0; c < contours; c++) {
        for (let k = 0; k < corners; k++) {
          const angle = (2 * Math.PI * k) / corners;
          const [x, y] = [100 + 200 * c + 80 * Math.cos(angle), 350 + 300 * Math.sin(angle)];
          if (k === 0) path.moveTo(x, y);
          else path.lineTo(x, y);
        }
        path.close();
      }
      return path;
    };
    const letters = [...'ABDEHMRSTabdeghmnos&'].map(
      (c) => new opentype.Glyph({ name: `g${c.codePointAt(0)}`, unicode: c.codePointAt(0), advanceWidth: 1300, path: outline() }),
    );
    const made = new opentype.Font({
      familyName: 'Busy',
      styleName: 'Regular',
      unitsPerEm: 1000,
      ascender: 800,
      descender: -200,
      glyphs: [new opentype.Glyph({ name: '.notdef', advanceWidth: 500, path: new opentype.Path() }), ...letters],
    });
    const font = parseFontFile(new Uint8Array(made.toArrayBuffer()), 'busy.otf').font;
    expect(isComplexFont(font)).toBe(complex);
    expect(resolvedStitchMode(font, 10, 'auto')).toBe(complex ? 'fill' : 'satin-centerline');
  });

  it('lists the unencoded glyph of the CFF font', () => {
    const font = parseFontFile(fixture('cff-cap.otf'), 'cff-cap.otf').font;
    expect(listOutlineGlyphs(font).filter((e) => e.character === null)).toEqual([{ index: 4, character: null, name: 'ornament' }]);
  });

  it('repairs a character map the parser refuses when a supported one is there, and refuses WOFF 2 and a format-6 map alone', () => {
    const repaired = parseFontFile(fixture('glyf-h.ttf'), 'glyf-h.ttf');
    expect(repaired.data).not.toEqual(fixture('glyf-h.ttf'));
    expect(repaired.font.charToGlyphIndex('H')).toBe(3);
    expect(() => parseFontFile(fixture('glyf-cmap6.ttf'), 'glyf-cmap6.ttf')).toThrow(/format 6/);
    expect(() => parseFontFile(fixture('glyf-plain.woff2'), 'glyf-plain.woff2')).toThrow(/woff2|wOF2|unsupported/i);
  });
});
