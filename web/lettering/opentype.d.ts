// The part of the outline-font parser's interface that lettering reads: names,
// metrics, glyph outlines, kerning and the character map.
declare module 'opentype.js' {
  export interface PathCommand {
    readonly type: 'M' | 'L' | 'C' | 'Q' | 'Z';
    readonly x?: number;
    readonly y?: number;
    readonly x1?: number;
    readonly y1?: number;
    readonly x2?: number;
    readonly y2?: number;
  }
  export interface BoundingBox {
    readonly x1: number;
    readonly y1: number;
    readonly x2: number;
    readonly y2: number;
  }
  export interface Glyph {
    readonly index: number;
    readonly name: string | null;
    readonly unicode?: number;
    readonly unicodes: number[];
    readonly advanceWidth?: number;
    readonly path: { readonly commands: PathCommand[]; getBoundingBox(): BoundingBox };
    getBoundingBox(): BoundingBox;
  }
  export type NameTable = Readonly<Record<string, Readonly<Record<string, string>> | undefined>>;
  export interface KerningTables {
    readonly __brand?: 'kerning';
  }
  export interface Font {
    readonly unitsPerEm: number;
    readonly numGlyphs: number;
    readonly names: { readonly windows?: NameTable; readonly macintosh?: NameTable; readonly unicode?: NameTable } & NameTable;
    readonly tables: { readonly os2?: { readonly sCapHeight?: number } } & Readonly<Record<string, unknown>>;
    readonly glyphs: { get(index: number): Glyph; readonly length: number };
    readonly kerningPairs: Readonly<Record<string, number>>;
    readonly position: {
      getKerningTables(script: string, language?: string): KerningTables | undefined;
      getKerningValue(tables: KerningTables, left: number, right: number): number;
    };
    charToGlyphIndex(character: string): number;
  }
  export function parse(buffer: ArrayBuffer): Font;

  // The writing side, for the small page fonts lettering builds.
  export class Path {
    commands: PathCommand[];
    moveTo(x: number, y: number): void;
    lineTo(x: number, y: number): void;
    close(): void;
  }
  export class Glyph {
    constructor(options: { name: string; unicode?: number; advanceWidth: number; path: Path });
  }
  export class Font {
    constructor(options: { familyName: string; styleName: string; unitsPerEm: number; ascender: number; descender: number; glyphs: Glyph[] });
    toArrayBuffer(): ArrayBuffer;
  }
}
