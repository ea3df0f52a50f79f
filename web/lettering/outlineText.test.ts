// @vitest-environment happy-dom
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { OutlineFont } from '../document/text/glyphAliases';
import type { TextGenerator } from '../document/text/textGenerators';
import { installDerivedRules, resetDerivedRules } from '../document/derivedRules';
import { rebuildTextCopies } from '../document/text/textCopies';
import { textCopiesOf, cloneObjects } from '../document/edits/copies';
import { layoutStitchText, textRules } from '../document/text/textLayout';
import type { DesignObject, Project, StitchFont } from '../document/model';
import { editGenerator } from '../document/generators/generators';
import { objectBounds, transformPath, translation, rotation } from '../document/paths/paths';
import { useTestEngine } from '../document/testing/fixtures';
import type { LetteringFont } from './fontFront';
import { FontRegistry } from './fontRegistry';
import { outlineTextRules } from './letteringRules';
import { generateOutlineText, syncTextFromObjects } from './outlineText';
import { stitchTextRecord } from './textDialogRules';

beforeAll(useTestEngine);

/** A font whose every letter is a 500 × 700 unit box advancing 600 units; "I" is thin and "W" intricate. */
function boxFont(): LetteringFont {
  const box = (w: number) => [{ type: 'M', x: 0, y: 0 }, { type: 'L', x: w, y: 0 }, { type: 'L', x: w, y: 700 }, { type: 'L', x: 0, y: 700 }, { type: 'Z' }];
  const chars = 'ABHIn';
  return {
    unitsPerEm: 1000,
    numGlyphs: chars.length + 1,
    declaredCapHeight: 700,
    postscriptNames: ['Box'],
    kerning: () => 0,
    charToGlyphIndex: (c) => chars.indexOf(c) + 1,
    codePoints: () => [...chars].map((c) => c.codePointAt(0)!).sort((a, b) => a - b),
    glyph: (i) =>
      i === 0
        ? { unicodes: [], path: { commands: [], boundingBox: { x1: 0, y1: 0, x2: 0, y2: 0 } } }
        : {
            unicodes: [chars.codePointAt(i - 1)!],
            advanceWidth: 600,
            path: { commands: box(chars[i - 1] === 'I' ? 100 : 500), boundingBox: { x1: 0, y1: 0, x2: 500, y2: 700 } },
          },
  } satisfies OutlineFont & LetteringFont;
}

const font = boxFont();
const textGen = (fields: Partial<TextGenerator> = {}): TextGenerator => ({
  kind: 'text',
  text: 'AB',
  fontName: 'Box',
  heightMm: 7,
  letterSpacingMm: 0,
  colorId: 'c',
  origin: { x: 50, y: 20 },
  rotationDeg: 0,
  ...fields,
});

describe('outline text', () => {
  it('centres the block on the origin and names each letter', () => {
    const letters = generateOutlineText(font, 'g', textGen(), [], null, false)!;
    expect(letters.map((o) => [o.name, o.textCharacter, o.genId, o.groupId])).toEqual([
      ['Text „A“', 'A', 'g', 'g'],
      ['Text „B“', 'B', 'g', 'g'],
    ]);
    const b = objectBounds(letters);
    expect([(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2]).toEqual([50, 20]);
    expect(letters[0]!.params).toMatchObject({ mode: 'satin', style: 'centerline' });
  });

  it.each([
    { name: 'an unknown font gives nothing', font: undefined, textGen: textGen(), result: null },
    { name: 'a text of only spaces gives no letters', font, textGen: textGen({ text: '  ' }), result: [] },
  ])('$name', ({ font: f, textGen: s, result }) => expect(generateOutlineText(f, 'g', s, [], null, false)).toEqual(result));

  it('keeps ids and the parameters of previous letters unless the mode change applies', () => {
    const first = generateOutlineText(font, 'g', textGen(), [], null, false)!;
    const edited = first.map((o) => ({ ...o, params: { ...o.params, widthMm: 9 } as never }));
    const kept = generateOutlineText(font, 'g', textGen({ stitchMode: 'fill' }), edited, null, false)!;
    expect(kept.map((o) => o.id)).toEqual(first.map((o) => o.id));
    expect(kept[0]!.params).toMatchObject({ mode: 'satin', widthMm: 9 });
    expect(generateOutlineText(font, 'g', textGen({ stitchMode: 'fill' }), edited, null, true)![0]!.params.mode).toBe('fill');
    expect(generateOutlineText(font, 'g', textGen({ stitchMode: 'satin-contour' }), edited, null, true)![0]!.params).toMatchObject({
      widthMm: 9,
      style: 'contour',
    });
  });

  it.each([
    { align: undefined, first: 0 },
    { align: 'end' as const, first: 100 - 11 },
  ])('follows an open guide from its $align', ({ align, first }) => {
    const line = {
      points: [
        { x: 0, y: 0 },
        { x: 100, y: 0 },
      ],
      closed: false,
    };
    const letters = generateOutlineText(font, 'g', textGen({ pathId: 'p', align }), [], line, false)!;
    expect(objectBounds([letters[0]!]).minX).toBeCloseTo(first, 9);
    expect(objectBounds(letters).maxY).toBeCloseTo(0, 9);
  });

  it('compresses a text longer than its guide to the guide', () => {
    const line = {
      points: [
        { x: 0, y: 0 },
        { x: 5, y: 0 },
      ],
      closed: false,
    };
    const letters = generateOutlineText(font, 'g', textGen({ pathId: 'p' }), [], line, false)!;
    // Two letters 11 mm wide on a 5 mm guide: centres at (2.5 ± 3) × 5 / 11.
    const centres = letters.map((o) => (objectBounds([o]).minX + objectBounds([o]).maxX) / 2);
    expect(centres[0]).toBeCloseTo((2.5 * 5) / 11, 9);
    expect(centres[1]).toBeCloseTo((8.5 * 5) / 11, 9);
  });

  it.each([
    { name: 'moved', move: translation(5, -3), origin: { x: 55, y: 17 }, rotationDeg: 0 },
    { name: 'turned', move: rotation(90, { x: 50, y: 20 }), origin: { x: 50, y: 20 }, rotationDeg: 90 },
  ])('the text follows letters $name on the canvas', ({ move, origin, rotationDeg }) => {
    const letters = generateOutlineText(font, 'g', textGen(), [], null, false)!.map((o) => ({ ...o, path: transformPath(o.path, move) }));
    const synced = syncTextFromObjects(font, textGen(), letters);
    expect(synced.origin.x).toBeCloseTo(origin.x, 9);
    expect(synced.origin.y).toBeCloseTo(origin.y, 9);
    expect(synced.rotationDeg).toBeCloseTo(rotationDeg, 9);
    const rebuilt = generateOutlineText(font, 'g', synced, [], null, false)!;
    expect(objectBounds(rebuilt)).toEqual(objectBounds(letters));
  });
});

describe('copies and edits of text', () => {
  const registry = new FontRegistry();
  registry.register({ name: 'Box', font, data: new Uint8Array(), system: false });
  beforeEach(() => {
    resetDerivedRules();
    installDerivedRules({ ...textRules, ...outlineTextRules(registry), rebuildTextCopies });
  });

  const projectOf = (objects: DesignObject[], generators: Project['generators']): Project =>
    ({
      designName: 'T',
      objects,
      palette: [{ id: 'c', hex: '#000000', name: 'Black' }],
      hoop: { name: 'h', widthMm: 100, heightMm: 100 },
      image: null,
      generators,
    }) as unknown as Project;

  function paste(project: Project, picked: readonly DesignObject[], dx: number) {
    const { copies } = cloneObjects(picked);
    const moved = copies.map((c) => ({ ...c, path: transformPath(c.path, translation(dx, 0)) }));
    const withCopies = { ...project, objects: [...project.objects, ...moved] };
    return { next: rebuildTextCopies(withCopies, picked, moved, textCopiesOf(project, picked), new Map(), { x: dx, y: 0 }), moved };
  }

  it('a text pasted whole is a new text moved with its first letter', () => {
    const letters = generateOutlineText(font, 'g', textGen(), [], null, false)!;
    const project = projectOf(letters, { g: textGen() as never });
    const { next, moved } = paste(project, letters, 30);
    const genIds = Object.keys(next.generators!);
    expect(genIds).toHaveLength(2);
    const copyId = genIds.find((id) => id !== 'g')!;
    expect(next.generators![copyId]).toMatchObject({ kind: 'text', text: 'AB', origin: { x: 80, y: 20 } });
    expect(next.objects.filter((o) => o.genId === copyId).map((o) => [o.id, o.textCharacter])).toEqual(moved.map((o) => [o.id, o.textCharacter]));
  });

  it('a letter pasted alone becomes a text of its own character, in the pose it was pasted in', () => {
    const letters = generateOutlineText(font, 'g', textGen(), [], null, false)!;
    const project = projectOf(letters, { g: textGen() as never });
    const { next, moved } = paste(project, [letters[1]!], 10);
    const copy = next.objects.find((o) => o.id === moved[0]!.id)!;
    const single = next.generators![copy.genId!] as unknown as TextGenerator;
    expect(single).toMatchObject({ kind: 'text', text: 'B', rotationDeg: 0 });
    expect(single.copyPosePending).toBeUndefined();
    const rebuilt = generateOutlineText(font, copy.genId!, single, [], null, false)!;
    expect(objectBounds(rebuilt).minX).toBeCloseTo(objectBounds([copy]).minX, 9);
  });

  // A stitch font of one letter "A".
  const stitchFont = {
    id: 'f',
    contentVersion: 'v',
    name: 'B',
    family: 'B',
    sizeLabel: '10 mm',
    nominalHeightMm: 10,
    letterSpacingMm: 0,
    wordSpacingMm: 2,
    glyphs: {
      A: {
        character: 'A',
        stitches: [
          { cmd: 'stitch', x: 0, y: 0 },
          { cmd: 'stitch', x: 4, y: -5 },
        ],
        threads: [{ id: 't', name: 'k', hex: '#000000' }],
        advanceMm: 5,
        baselineMm: 0,
        offsetXMm: 0,
      },
    },
    source: 'letters',
  } as unknown as StitchFont;

  it('a stitch letter pasted alone keeps its glyph; a letter whose character is unknown becomes a plain object', () => {
    const stitchGen = {
      kind: 'stitch-text',
      text: 'AAA',
      font: stitchFont,
      colorId: 'c',
      letterSpacingMm: 0,
      rotationDeg: 0,
      origin: { x: 0, y: 0 },
    };
    const letters = layoutStitchText('s', stitchGen as never, [], null);
    const { stitchSource: _s, ...bare } = letters[2]!;
    const unknown = { ...bare, name: 'plain' };
    // The text no longer matches its letters one to one, so the bare letter's character is unknown.
    const project = projectOf([letters[0]!, letters[1]!, unknown], { s: { ...stitchGen, text: 'AAAA' } as never });
    const { next, moved } = paste(project, [letters[0]!, unknown], 10);
    const [a, plain] = moved.map((m) => next.objects.find((o) => o.id === m.id)!);
    expect(next.generators![a!.genId!]).toMatchObject({ kind: 'stitch-text', text: 'A' });
    expect(plain!.genId).toBeUndefined();
    expect(plain!.groupId).toBeDefined();
  });

  it('an outline text changed to a stitch font in the dialog keeps its colour and the place its letters were moved to', () => {
    const letters = generateOutlineText(font, 'g', textGen(), [], null, false)!;
    const moved = letters.map((o) => ({ ...o, path: transformPath(o.path, translation(10, 0)) }));
    const project = projectOf(moved, { g: textGen() as never });
    const draft = { text: 'A', font: stitchFont, letterSpacingMm: 0, multicolor: false };
    const edited = editGenerator(project, 'g', stitchTextRecord(textGen(), draft, 'other', 1)!)!.project;
    expect(edited.generators!.g).toMatchObject({ kind: 'stitch-text', colorId: 'c', origin: { x: 60, y: 20 }, rotationDeg: 0 });
    // A new stitch text takes the current colour at the origin, turned with the view; without a colour, none.
    expect(stitchTextRecord(null, draft, 'other', -3)).toMatchObject({ colorId: 'other', origin: { x: 0, y: 0 }, rotationDeg: 90 });
    expect(stitchTextRecord(null, draft, null, 0)).toBeNull();
  });
});
