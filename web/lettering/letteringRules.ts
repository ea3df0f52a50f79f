// The outline-text rules the document operations call, over the fonts the
// page has loaded: a text generator's letters built, its record synced with
// its letters on the canvas, the mode "auto" resolves to, and the characters
// a text lays out. The shell hands them to the engine wiring.
//
//   wireEngine(engine, { outlineText: outlineTextRules(fontRegistry) });
import type { DerivedRules } from '../document/derivedRules';
import type { Generator } from '../document/model';
import type { TextGenerator } from '../document/text/textGenerators';
import type { FontRegistry } from './fontRegistry';
import { layoutOutlineText, resolvedStitchMode } from './outlineLayout';
import { generateOutlineText, syncTextFromObjects } from './outlineText';

const asText = (generator: Generator) => (generator.kind === 'text' ? (generator as unknown as TextGenerator) : null);

export function outlineTextRules(registry: Pick<FontRegistry, 'find'>): Partial<DerivedRules> {
  const fontOf = (name: unknown) => (typeof name === 'string' ? registry.find(name)?.font : undefined);
  return {
    buildTextObjects(genId, generator, objects, line, relayout) {
      const textGen = asText(generator);
      return textGen ? generateOutlineText(fontOf(textGen.fontName), genId, textGen, objects, line, relayout) : null;
    },
    syncTextFromObjects(generator, objects) {
      const textGen = asText(generator);
      return textGen ? (syncTextFromObjects(fontOf(textGen.fontName), textGen, objects) as unknown as Generator) : generator;
    },
    autoTextMode(fontName, heightMm, mode) {
      const font = fontOf(fontName);
      return font && typeof heightMm === 'number' ? resolvedStitchMode(font, heightMm, mode) : null;
    },
    textCharacters(generator) {
      const textGen = asText(generator);
      const font = textGen && fontOf(textGen.fontName);
      return font ? layoutOutlineText(font, textGen.text, textGen).glyphs.map((g) => g.char) : null;
    },
  };
}
