// The stitch document: the file of the stitch-file editor, a named list of
// colour blocks with its palette, as JSON with versions 1 to 3.
//
// Stitches are stored as [X, Y, C] triples: X and Y in tenths of a
// millimetre (rounded), C the command code stitch 0, jump 1, trim 2, stop 3,
// colorChange 4, end 5 (not the codes of packed plans). The writer stamps
// the lowest version that holds what the document uses: 3 with thread
// identities, 2 with redwork sources, else 1.
//
//   const text = serializeStitchDocument(doc);
//   const again = parseStitchDocument(text);     // throws on a malformed file
import { randomUuid } from '../../platform/uuid';
import { hasThreadIdentity, normalizeRecentColors } from '../colors';
import { devFreeze } from '../model';
import type { DesignObject, PaletteEntry, Stitch, StitchCommand } from '../model';
import { validateThreadColor } from '../params';
import type { StitchParams } from '../model/params';
import { defaultBlockColor, paletteFromBlocks, placedStitches, type StitchBlock } from './stitchBlocks';

export type SourceFormat = 'dst' | 'exp' | 'pes' | 'jef' | 'tap';

export interface StitchDocument {
  /** "Stickdatei" when a file has none. */
  readonly name: string;
  readonly sourceFormat: SourceFormat;
  readonly blocks: readonly StitchBlock[];
  readonly palette: readonly PaletteEntry[];
  readonly recentColors?: readonly string[];
}

export const STITCH_DOCUMENT_KIND = 'tessaline-stitchdoc';
const OLDER_KIND = 'loomquill-stitchdoc';
const UNNAMED = 'Stickdatei';
const NOT_A_DOCUMENT = 'Not a Tessaline stitch document';

const CODES: readonly StitchCommand[] = ['stitch', 'jump', 'trim', 'stop', 'colorChange', 'end'];
const CODE_OF = Object.fromEntries(CODES.map((c, i) => [c, i])) as Record<StitchCommand, number>;

/** The source keys, in the order the reader looks for them. */
const SOURCE_KEYS = ['stopSource', 'quiltSource', 'redworkSource', 'source'] as const;
type SourceKey = (typeof SOURCE_KEYS)[number];

export const isStitchDocumentFileName = (name: string) => /\.(tessal|lqstitch)$/.test(name.toLowerCase());

function objectModes(object: DesignObject): StitchParams[] {
  return [object.params, ...Object.values(object.paramsByMode ?? {})].filter((p): p is StitchParams => p !== undefined);
}

const usesRedwork = (object: DesignObject) => objectModes(object).some((p) => p.mode === 'running' && p.route === 'redwork');

/** The key a block's source is stored under, or none for sources the format does not keep. */
function sourceKeyOf(block: StitchBlock): SourceKey | undefined {
  const object = block.source?.object;
  if (!object || object.stitchSource || object.stitchPlacement || object.symmetry) return undefined;
  if (object.stopAfter) return 'stopSource';
  if (objectModes(object).some((p) => p.mode === 'quilt')) return 'quiltSource';
  if (usesRedwork(object)) return 'redworkSource';
  return 'source';
}

function versionOf(doc: StitchDocument): 1 | 2 | 3 {
  if (doc.palette.some(hasThreadIdentity) || doc.blocks.some((b) => hasThreadIdentity(b.color))) return 3;
  if (doc.blocks.some((b) => sourceKeyOf(b) === 'redworkSource')) return 2;
  return 1;
}

function blockRecord(block: StitchBlock): Record<string, unknown> {
  const { id: _id, locked: _locked, ...color } = block.color;
  const record: Record<string, unknown> = { color };
  if (block.name) record.name = block.name;
  if (block.hidden) record.hidden = true;
  record.stitches = placedStitches(block).map((s) => [Math.round(s.x * 10), Math.round(s.y * 10), CODE_OF[s.cmd]]);
  const key = sourceKeyOf(block);
  if (key) record[key] = { object: block.source!.object };
  return record;
}

/** The document as JSON text (keys in the order of the format). */
export function serializeStitchDocument(doc: StitchDocument): string {
  const version = versionOf(doc);
  const recentColors = normalizeRecentColors(doc.recentColors);
  return JSON.stringify({
    kind: STITCH_DOCUMENT_KIND,
    version,
    name: doc.name,
    sourceFormat: doc.sourceFormat,
    paletteEntries: doc.palette,
    palette: version === 3 ? doc.palette : doc.palette.map((e) => e.hex),
    ...(recentColors.length > 0 && { recentColors }),
    blocks: doc.blocks.map(blockRecord),
  });
}

type Json = Record<string, unknown>;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The stitches of a stored list, with where it stopped: at a colour change (to go on in a new block) or an end. */
interface StoredRun {
  readonly stitches: Stitch[];
  readonly ends: 'colorChange' | 'end' | 'list';
  readonly next: number;
}

/**
 * Reads stitches from `from` up to the first colour change or end. A block
 * holds neither: taken as stored, a colour change would shift every later
 * colour and an end would cut the plan short when the document is written
 * back, so the reader splits the block at a colour change and stops at an end.
 */
function readRun(stored: readonly unknown[], from: number): StoredRun {
  const stitches: Stitch[] = [];
  for (let i = from; i < stored.length; i++) {
    const t = stored[i];
    if (!Array.isArray(t) || t.length < 2) continue;
    const [x, y, c] = t as unknown[];
    if (typeof x !== 'number' || typeof y !== 'number' || !Number.isFinite(x) || !Number.isFinite(y)) continue;
    const cmd = (typeof c === 'number' && CODES[c]) || 'stitch';
    if (cmd === 'colorChange' || cmd === 'end') return { stitches, ends: cmd, next: i + 1 };
    stitches.push({ x: x / 10, y: y / 10, cmd });
  }
  return { stitches, ends: 'list', next: stored.length };
}

function readSource(record: Json): StitchBlock['source'] {
  const stored = SOURCE_KEYS.map((k) => record[k]).find((v) => v !== undefined && v !== null);
  const object = isRecord(stored) ? stored.object : undefined;
  if (!isRecord(object) || !isRecord(object.path) || !Array.isArray(object.path.subpaths) || object.params === undefined) return undefined;
  if (object.stitchSource !== undefined) return undefined;
  const { stopAfter, ...rest } = object;
  return { object: (stopAfter === true ? { ...rest, stopAfter } : rest) as unknown as DesignObject };
}

function readColor(stored: unknown, position: number): PaletteEntry {
  const color = isRecord(stored) ? stored : {};
  const fallback = defaultBlockColor(position);
  return validateThreadColor(
    { ...color, hex: typeof color.hex === 'string' ? color.hex : fallback.hex, name: typeof color.name === 'string' ? color.name : fallback.name },
    fallback.id,
  );
}

/** The blocks of stored block records; reading stops at the first end. */
function readBlocks(records: readonly unknown[]): StitchBlock[] {
  const blocks: StitchBlock[] = [];
  for (let position = 0; position < records.length; position++) {
    const record = isRecord(records[position]) ? (records[position] as Json) : {};
    const color = readColor(record.color, position);
    const stored = Array.isArray(record.stitches) ? record.stitches : [];
    const source = readSource(record);
    const hidden = record.hidden === true;
    let run = readRun(stored, 0);
    // Name and source belong to the first part of a block split at a colour change.
    let first = true;
    for (;;) {
      if (run.stitches.length > 0) {
        blocks.push({
          id: randomUuid(),
          color,
          stitches: run.stitches,
          ...(first && typeof record.name === 'string' && { name: record.name }),
          ...(hidden && { hidden: true as const }),
          ...(first && source && { source }),
        });
        first = false;
      }
      if (run.ends === 'end') return blocks;
      if (run.ends === 'list') break;
      run = readRun(stored, run.next);
    }
  }
  return blocks;
}

function readPalette(doc: Json, blocks: readonly StitchBlock[]): PaletteEntry[] {
  const list = Array.isArray(doc.paletteEntries) ? doc.paletteEntries : Array.isArray(doc.palette) ? doc.palette : null;
  if (!list) return paletteFromBlocks(blocks);
  return list.map((e: unknown, i: number) => validateThreadColor(typeof e === 'string' ? { id: `palette-${i}`, hex: e, name: e } : e, `palette-${i}`));
}

const SOURCE_FORMATS: readonly string[] = ['dst', 'pes', 'jef', 'tap'];

/**
 * Reads a stitch document. Throws the JSON parser's error, "Not a Tessaline
 * stitch document", "unsupported stitch document version <v>" or the colour
 * check's errors; malformed stitches and empty blocks are dropped.
 */
export function parseStitchDocument(text: string): StitchDocument {
  const doc: unknown = JSON.parse(text);
  if (!isRecord(doc) || (doc.kind !== STITCH_DOCUMENT_KIND && doc.kind !== OLDER_KIND) || !Array.isArray(doc.blocks)) {
    throw new Error(NOT_A_DOCUMENT);
  }
  const version = doc.version;
  if (typeof version === 'number' && !(Number.isInteger(version) && version >= 1 && version <= 3)) {
    throw new Error(`unsupported stitch document version ${version}`);
  }
  const blocks = readBlocks(doc.blocks);
  const recentColors = normalizeRecentColors(doc.recentColors);
  return devFreeze({
    name: typeof doc.name === 'string' ? doc.name : UNNAMED,
    sourceFormat: (SOURCE_FORMATS.includes(doc.sourceFormat as string) ? doc.sourceFormat : 'exp') as SourceFormat,
    blocks,
    palette: readPalette(doc, blocks),
    ...(recentColors.length > 0 && { recentColors }),
  });
}
