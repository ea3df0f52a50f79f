// The two text generators as the project reader takes them in, and the pose
// of a stitch-text glyph object: where its font stitches stand in the design.
//
// A stitch-text glyph object carries three one-anchor marker sub-paths that
// move with its needle points; they hold the glyph's frame, so its pose can
// always be read back. Glyphs of a stitch font may be moved, rotated and
// mirrored, never scaled or sheared.
//
//   const toDesign = stitchTextPose(object);      // throws "fonts.originalSize" for a scaled glyph
//   const p = toDesign({ x: 1, y: 2 });
import type { DesignObject, Point, StitchFont, StitchGlyph } from '../model';
import { validateStitchFont } from '../params';

/** A lettering failure the editor shows: the key is also the message; `characters` for "fonts.missing". */
export class FontTextError extends Error {
  override readonly name = 'FontTextError';
  constructor(
    readonly key: 'fonts.missing' | 'fonts.pathUnavailable' | 'fonts.pathShort' | 'fonts.originalSize',
    readonly characters: readonly string[] = [],
  ) {
    super(key);
  }
}

export interface StitchTextGenerator {
  readonly kind: 'stitch-text';
  readonly text: string;
  readonly font: StitchFont;
  readonly colorId: string;
  /** Palette id per six-digit font thread colour, for multicolour fonts. */
  readonly threadColorIds?: Readonly<Record<string, string>>;
  readonly colorOrder?: 'safe';
  readonly letterSpacingMm: number;
  readonly rotationDeg: number;
  readonly origin: Point;
  readonly mirrorX?: true;
  readonly mirrorY?: true;
  readonly pathId?: string;
  readonly align?: 'center' | 'end';
  readonly baselineOffsetMm?: number;
  readonly pathAnchor?: Point;
}

export interface GlyphAlias {
  /** The glyph's index in the font, 1 to 65535. */
  readonly index: number;
  readonly name?: string;
}

export interface TextGenerator {
  readonly kind: 'text';
  readonly text: string;
  readonly glyphAliases?: Readonly<Record<string, GlyphAlias>>;
  readonly fontName: string;
  readonly copyPosePending?: true;
  readonly mirrorX?: true;
  readonly mirrorY?: true;
  readonly heightMm: number;
  readonly letterSpacingMm: number;
  readonly stitchMode?: 'auto' | 'fill' | 'satin-centerline' | 'satin-contour';
  readonly colorId: string;
  readonly origin: Point;
  readonly rotationDeg: number;
  readonly pathId?: string;
  readonly align?: 'start' | 'center' | 'end';
  readonly baselineOffsetMm?: number;
  readonly pathAnchor?: Point;
}

type Json = Record<string, unknown>;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isPoint = (v: unknown): v is Point => isRecord(v) && isNumber(v.x) && isNumber(v.y);
/** The range the engine computes in (kEngineRangeMm in engine/geometry/region.h): it refuses any point beyond. */
const ENGINE_RANGE_MM = 1_048_575;

/** A stored point as a new record; fails with "invalid point in " + place, or "point beyond ±1048575 mm in " + place. */
export function readPoint(value: unknown, place: string): Point {
  if (!isPoint(value)) throw new Error(`invalid point in ${place}`);
  if (Math.abs(value.x) > ENGINE_RANGE_MM || Math.abs(value.y) > ENGINE_RANGE_MM) {
    throw new Error(`point beyond ±${ENGINE_RANGE_MM} mm in ${place}`);
  }
  return { x: value.x, y: value.y };
}

const HEX6 = /^#[0-9a-fA-F]{6}$/;

/** A stored stitch-text generator; malformed ones fail (the document does not open). */
export function readStitchTextGenerator(record: Json): StitchTextGenerator {
  const { text, colorId, letterSpacingMm, rotationDeg, colorOrder, threadColorIds } = record;
  if (typeof text !== 'string' || typeof colorId !== 'string' || !isNumber(letterSpacingMm) || !isNumber(rotationDeg)) {
    throw new Error('invalid stitch text generator');
  }
  if (colorOrder !== undefined && colorOrder !== 'safe') throw new Error('invalid stitch text colour order');
  if (threadColorIds !== undefined) {
    const valid = isRecord(threadColorIds) && Object.entries(threadColorIds).every(([k, v]) => HEX6.test(k) && typeof v === 'string');
    if (!valid) throw new Error('invalid stitch font colours');
  }
  const origin = readPoint(record.origin, 'stitch text origin');
  const font = validateStitchFont(record.font);
  return {
    kind: 'stitch-text',
    text,
    font,
    colorId,
    ...(threadColorIds !== undefined && { threadColorIds: { ...(threadColorIds as Record<string, string>) } }),
    ...(colorOrder === 'safe' && { colorOrder }),
    letterSpacingMm,
    rotationDeg,
    origin,
    ...(record.mirrorX === true && { mirrorX: true as const }),
    ...(record.mirrorY === true && { mirrorY: true as const }),
    ...(typeof record.pathId === 'string' && { pathId: record.pathId }),
    ...((record.align === 'center' || record.align === 'end') && { align: record.align }),
    ...(isNumber(record.baselineOffsetMm) && { baselineOffsetMm: record.baselineOffsetMm }),
    ...(record.pathAnchor !== undefined && { pathAnchor: readPoint(record.pathAnchor, 'text path anchor') }),
  };
}

/** Whether a character is a single private-use code point (the characters glyph aliases stand on). */
export function isPrivateUseCharacter(character: string): boolean {
  const code = character.codePointAt(0);
  if (code === undefined || String.fromCodePoint(code) !== character) return false;
  return (code >= 0xe000 && code <= 0xf8ff) || (code >= 0xf0000 && code <= 0xffffd) || (code >= 0x100000 && code <= 0x10fffd);
}

const MAX_ALIASES = 65_535;
const STITCH_MODES: readonly string[] = ['auto', 'fill', 'satin-centerline', 'satin-contour'];

function readGlyphAliases(stored: unknown, text: string): Record<string, GlyphAlias> {
  if (!isRecord(stored) || Object.keys(stored).length > MAX_ALIASES) throw new Error('invalid glyph aliases');
  const out: Record<string, GlyphAlias> = {};
  for (const [character, alias] of Object.entries(stored)) {
    const valid =
      isPrivateUseCharacter(character) &&
      isRecord(alias) &&
      Number.isInteger(alias.index) &&
      (alias.index as number) >= 1 &&
      (alias.index as number) <= 65_535 &&
      (alias.name === undefined || (typeof alias.name === 'string' && alias.name.length <= 512));
    if (!valid) throw new Error('invalid glyph alias');
    if (text.includes(character)) {
      out[character] = { index: alias.index as number, ...(typeof alias.name === 'string' && { name: alias.name }) };
    }
  }
  return out;
}

/**
 * A stored outline-text generator, or nothing when a field it needs is
 * malformed; malformed glyph aliases fail (the document does not open).
 */
export function readTextGenerator(record: Json): TextGenerator | undefined {
  const { text, fontName, colorId, heightMm, letterSpacingMm, rotationDeg, origin } = record;
  const aliases = record.glyphAliases === undefined ? undefined : readGlyphAliases(record.glyphAliases, typeof text === 'string' ? text : '');
  if (typeof text !== 'string' || typeof fontName !== 'string' || typeof colorId !== 'string') return undefined;
  if (!isNumber(heightMm) || !isNumber(letterSpacingMm) || !isNumber(rotationDeg) || !isPoint(origin)) return undefined;
  if (record.pathAnchor !== undefined && !isPoint(record.pathAnchor)) return undefined;
  return {
    kind: 'text',
    text,
    ...(aliases && Object.keys(aliases).length > 0 && { glyphAliases: aliases }),
    fontName,
    ...(record.copyPosePending === true && { copyPosePending: true as const }),
    ...(record.mirrorX === true && { mirrorX: true as const }),
    ...(record.mirrorY === true && { mirrorY: true as const }),
    heightMm,
    letterSpacingMm,
    ...(STITCH_MODES.includes(record.stitchMode as string) && { stitchMode: record.stitchMode as TextGenerator['stitchMode'] }),
    colorId,
    origin: { x: origin.x, y: origin.y },
    rotationDeg,
    ...(typeof record.pathId === 'string' && { pathId: record.pathId }),
    ...((record.align === 'start' || record.align === 'center' || record.align === 'end') && { align: record.align }),
    ...(isNumber(record.baselineOffsetMm) && { baselineOffsetMm: record.baselineOffsetMm }),
    ...(isPoint(record.pathAnchor) && { pathAnchor: { x: record.pathAnchor.x, y: record.pathAnchor.y } }),
  };
}

const POSE_TOLERANCE = 1e-5;

/**
 * Where a stitch-text glyph object's font stitches stand: a map from glyph
 * to design coordinates read from its three frame markers. Fails with
 * "Stitch font source missing", "Stitch font pose missing", "Stitch font
 * pose invalid", or FontTextError "fonts.originalSize" for a scaled or
 * sheared glyph.
 */
export function stitchTextPose(object: Pick<DesignObject, 'path' | 'stitchSource'>): (p: Point) => Point {
  const source = object.stitchSource;
  if (!source) throw new Error('Stitch font source missing');
  const marker = (k: number) => object.path.subpaths[source.frameSubpath + k]?.anchors[0]?.p;
  const [r, a, c] = [marker(0), marker(1), marker(2)];
  if (!r || !a || !c) throw new Error('Stitch font pose missing');
  const [f0, f1, f2] = source.frame;
  const l = f1.x - f0.x;
  const m = f2.y - f0.y;
  if (!(l > 0) || !(m > 0)) throw new Error('Stitch font pose invalid');
  const h = { x: (a.x - r.x) / l, y: (a.y - r.y) / l };
  const d = { x: (c.x - r.x) / m, y: (c.y - r.y) / m };
  const unit = (v: Point) => Math.abs(Math.sqrt(v.x * v.x + v.y * v.y) - 1) <= POSE_TOLERANCE;
  if (!unit(h) || !unit(d) || Math.abs(h.x * d.x + h.y * d.y) > POSE_TOLERANCE) throw new FontTextError('fonts.originalSize');
  return (p) => ({ x: r.x + h.x * (p.x - f0.x) + d.x * (p.y - f0.y), y: r.y + h.y * (p.x - f0.x) + d.y * (p.y - f0.y) });
}

/**
 * One palette id per glyph thread: a thread of the first thread's colour
 * takes the object's colour (so recolouring the object recolours it), the
 * others their stored ids. Objects without font stitches: [colorId].
 */
export function objectThreadColorIds(object: Pick<DesignObject, 'colorId' | 'stitchSource'>): string[] {
  const source = object.stitchSource;
  if (!source) return [object.colorId];
  const threads: StitchGlyph['threads'] = source.glyph.threads;
  const first = threads[0]?.hex.toLowerCase();
  return threads.map((t, i) => (t.hex.toLowerCase() === first ? object.colorId : source.threadIds[i]!));
}
