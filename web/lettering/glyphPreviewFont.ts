// The page font that shows a text's glyph aliases in the text field: a small
// font with ".notdef" and one glyph per alias, the aliased glyph's outline
// under the alias's private-use code point. The text field names it after
// the font's own face, so the characters the face lacks (the aliases) come
// from it instead of showing as boxes.
//
//   const family = await glyphPreviewFaces.show(loadedFont.font, glyphAliases);   // "lq-glyph-preview-N" or null
import * as opentype from 'opentype.js';
import type { GlyphAlias } from '../document/text/textGenerators';
import type { LetteringFont } from './fontFront';
import { previewFaces } from './fontRegistry';

/** The alias font's bytes, or null when no alias names a glyph the font can read. */
export function glyphPreviewFontBytes(font: LetteringFont, aliases: Readonly<Record<string, GlyphAlias>>, familyName: string): ArrayBuffer | null {
  const em = font.unitsPerEm;
  const glyphs = [new opentype.Glyph({ name: '.notdef', advanceWidth: em / 2, path: new opentype.Path() })];
  for (const [character, alias] of Object.entries(aliases)) {
    let source;
    try {
      source = font.glyph(alias.index);
    } catch {
      continue;
    }
    if (!source) continue;
    const path = new opentype.Path();
    path.commands = [...(source.path.commands as opentype.PathCommand[])];
    glyphs.push(new opentype.Glyph({ name: `alias${glyphs.length}`, unicode: character.codePointAt(0)!, advanceWidth: source.advanceWidth ?? em, path }));
  }
  if (glyphs.length === 1) return null;
  return new opentype.Font({ familyName, styleName: 'Regular', unitsPerEm: em, ascender: 0.8 * em, descender: -0.2 * em, glyphs }).toArrayBuffer();
}

/** The one alias face of the text field: each change of font or aliases replaces it. */
class GlyphPreviewFaces {
  private face: FontFace | null = null;
  private ticket = 0;

  /** Loads the alias face of the font's aliases and answers its family, or null when there is none (or a later call took over). */
  async show(font: LetteringFont, aliases: Readonly<Record<string, GlyphAlias>>): Promise<string | null> {
    const ticket = ++this.ticket;
    this.clear();
    if (typeof FontFace === 'undefined' || Object.keys(aliases).length === 0) return null;
    const family = `lq-glyph-preview-${previewFaces.next()}`;
    const bytes = glyphPreviewFontBytes(font, aliases, family);
    if (!bytes) return null;
    const face = new FontFace(family, bytes);
    try {
      await face.load();
    } catch {
      return null;
    }
    if (ticket !== this.ticket) return null;
    document.fonts.add(face);
    this.face = face;
    return family;
  }

  clear() {
    if (this.face) document.fonts.delete(this.face);
    this.face = null;
  }
}

export const glyphPreviewFaces = new GlyphPreviewFaces();
