// The project document: a project as one JSON text, the form in which it is
// saved, sealed, kept in recovery slots and handed off.
//
// The writer stamps the lowest version able to hold the features the project
// uses (the ladder below), keeps each stitch-font glyph once in a pool
// instead of once per object and cuts stitch-text fonts down to the
// characters of their text. The reader checks every record, restores the
// defaults the writer leaves out, refuses features a document's version
// cannot hold and repairs what the format says it repairs.
//
//   const text = serializeProject(project);
//   const again = parseProject(text, fileStem('/home/me/Rose.kiv'));   // throws with the reader's message
import { validateAffine, validateStitchFrame } from '../affine';
import { normalizeRecentColors } from '../colors';
import { pruneMissingIthReferences } from '../ith/ithReferences';
import { derivedRules } from '../derivedRules';
import type {
  Anchor,
  BackgroundImage,
  DesignObject,
  Generator,
  Hoop,
  ManualHoop,
  PaletteEntry,
  Path,
  PatternGenerator,
  PatternPart,
  PatternPose,
  Point,
  Project,
  ShapeGenerator,
  StitchGlyph,
  StitchSource,
  SubPath,
  SymmetryRef,
} from '../model';
import { devFreeze, NEW_DESIGN_NAME } from '../model';
import { normalizeParams, normalizeParamsByMode, validatePositionCompensation, validateStitchGlyph, validateThreadColor } from '../params';
import type { StitchParams } from '../model/params';
import { isRegistryId, validateSymmetryRegistry } from '../symmetry/symmetryRegistry';
import {
  objectThreadColorIds,
  readPoint,
  readStitchTextGenerator,
  readTextGenerator,
  stitchTextPose,
  type StitchTextGenerator,
  type TextGenerator,
} from '../text/textGenerators';

export const PROJECT_DOCUMENT_KIND = 'tessaline-project';
const OLDER_KIND = 'loomquill-project';
/** The newest version this reader knows. */
export const PROJECT_VERSION = 16;

type Json = Record<string, unknown>;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const isProjectFileName = (name: string) => /\.(kiv|loomquill)$/.test(name.toLowerCase());

/** The last component of a path, without its last extension, trimmed. */
export function fileStem(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? '';
  const dot = last.lastIndexOf('.');
  return (dot > 0 ? last.slice(0, dot) : last).trim();
}

/** The stored design name, else the fallback (a file's stem), else "Neues Design". */
export function designNameOrFallback(stored: unknown, fallbackName?: string): string {
  const name = typeof stored === 'string' ? stored.trim() : '';
  if (name && name !== NEW_DESIGN_NAME) return name;
  return fallbackName?.trim() || NEW_DESIGN_NAME;
}

// Feature tests shared by the writer's ladder and the reader's version rules.
// They take stored or in-memory records alike.

type Params = Json;

function objectParamRecords(object: Json): Params[] {
  const byMode = isRecord(object.paramsByMode) ? Object.values(object.paramsByMode) : [];
  return [object.params, ...byMode].filter(isRecord);
}

const generatorsOf = (project: Json): Json[] => (isRecord(project.generators) ? Object.values(project.generators).filter(isRecord) : []);
const objectsOf = (project: Json): Json[] => (Array.isArray(project.objects) ? project.objects.filter(isRecord) : []);
const partsOf = (pattern: Json): Json[] => (Array.isArray(pattern.parts) ? pattern.parts.filter(isRecord) : []);
const patternsOf = (project: Json) => generatorsOf(project).filter((g) => g.kind === 'pattern');
const shapesOf = (project: Json) => [
  ...generatorsOf(project).filter((g) => g.kind === 'shape'),
  ...patternsOf(project).flatMap((p) =>
    partsOf(p)
      .map((part) => part.shape)
      .filter(isRecord),
  ),
];

/** Objects' active and remembered records, and pattern generators' records and parts. */
function paramRecords(project: Json, { patternParams = true } = {}): Params[] {
  return [
    ...objectsOf(project).flatMap(objectParamRecords),
    ...patternsOf(project).flatMap((p) => [...(patternParams ? [p.params] : []), ...partsOf(p).map((part) => part.params)].filter(isRecord)),
  ];
}

const isSatinBranching = (p: Params) => p.mode === 'satin' && (p.pathRole !== undefined || p.subpathWidthProfiles !== undefined);
const hasWidthProfile = (p: Params) => p.mode === 'satin' && p.widthProfile !== undefined;
const isIth = (p: Params) => p.mode === 'ith';
const isQuilt = (p: Params) => p.mode === 'quilt';
const isRedwork = (p: Params) => p.mode === 'running' && p.route === 'redwork';
const hasThreadIdentity = (e: unknown) => isRecord(e) && (e.thread !== undefined || e.catalogRef !== undefined);
const hasEntries = (v: unknown) => isRecord(v) && Object.keys(v).length > 0;

const LATE_SHAPES: readonly string[] = ['moon', 'diamond', 'pie', 'trapezoid'];
function isLateShape(shape: Json): boolean {
  const params = isRecord(shape.params) ? shape.params : {};
  if (LATE_SHAPES.includes(shape.shape as string)) return true;
  if (shape.shape === 'heart') return params.notch !== undefined;
  return shape.shape === 'drop' && ['curve', 'tipPosition', 'bend'].some((k) => params[k] !== undefined);
}

const hasPlacement = (shape: Json) => shape.placement !== undefined || shape.pathStart !== undefined || shape.pathReversed !== undefined;
const stitchSourceOf = (object: Json) => (isRecord(object.stitchSource) ? object.stitchSource : undefined);
const hasGlyphAliases = (g: Json) => g.kind === 'text' && hasEntries(g.glyphAliases);

function usesSymmetry(project: Json): boolean {
  return (
    hasEntries(project.symmetryAxes) ||
    hasEntries(project.symmetryLinks) ||
    objectsOf(project).some((o) => o.symmetry !== undefined || o.stitchPlacement !== undefined) ||
    generatorsOf(project).some((g) => g.kind === 'shape' && hasPlacement(g))
  );
}

const usesColorOrder = (project: Json) =>
  objectsOf(project).some((o) => stitchSourceOf(o)?.colorOrderGroup !== undefined) ||
  generatorsOf(project).some((g) => g.kind === 'stitch-text' && g.colorOrder !== undefined);

/** The features that raise a document, from the top of the ladder down. */
const LADDER: readonly (readonly [number, (project: Json) => boolean])[] = [
  [
    16,
    (p) =>
      (isRecord(p.symmetryLinks) && Object.values(p.symmetryLinks).some((l) => isRecord(l) && l.joined !== undefined)) ||
      paramRecords(p).some(isSatinBranching) ||
      shapesOf(p).some((s) => isRecord(s.stitch) && isSatinBranching(s.stitch)),
  ],
  [15, (p) => (Array.isArray(p.palette) && p.palette.some(hasThreadIdentity)) || shapesOf(p).some(isLateShape)],
  [13, usesColorOrder],
  [12, (p) => p.positionCompensation !== undefined],
  [10, (p) => paramRecords(p).some(hasWidthProfile)],
  [9, (p) => objectsOf(p).some((o) => o.stopAfter === true) || generatorsOf(p).some(hasGlyphAliases)],
  [8, usesSymmetry],
  [7, (p) => paramRecords(p).some(isIth)],
  [5, (p) => objectsOf(p).some((o) => o.stitchSource !== undefined) || generatorsOf(p).some((g) => g.kind === 'stitch-text')],
  [3, (p) => paramRecords(p, { patternParams: false }).some(isQuilt)],
  [2, (p) => paramRecords(p, { patternParams: false }).some(isRedwork) || patternsOf(p).some((g) => g.radial !== undefined)],
];

/** The lowest document version that holds everything the project uses. */
export function projectVersion(project: Project): number {
  const record = project as unknown as Json;
  return LADDER.find(([, uses]) => uses(record))?.[0] ?? 1;
}

// The writer.

const TURN_STYLES: readonly string[] = ['legacy', 'short-row', 'inset', 'backstep', 'borderline', 'diagonal'];

/** Leaves every fill's turn style out of the text, after checking it. */
function withoutTurnStyle(this: unknown, _key: string, value: unknown): unknown {
  if (!isRecord(value) || value.mode !== 'fill' || !('turnStyle' in value)) return value;
  if (!TURN_STYLES.includes(value.turnStyle as string)) throw new Error('invalid fill turn style');
  const { turnStyle: _left, ...rest } = value;
  return rest;
}

type GlyphPool = Record<string, Record<string, StitchGlyph>>;
const poolKey = (source: Pick<StitchSource, 'fontId' | 'contentVersion'>) => `${source.fontId}/${source.contentVersion}`;

function glyphPool(objects: readonly DesignObject[]): GlyphPool {
  const pool: GlyphPool = {};
  const texts = new Map<StitchGlyph, string>();
  const textOf = (g: StitchGlyph) => texts.get(g) ?? (texts.set(g, JSON.stringify(g)), texts.get(g)!);
  for (const { stitchSource: source } of objects) {
    if (!source) continue;
    const entry = (pool[poolKey(source)] ??= {});
    const known = entry[source.glyph.character];
    if (known && known !== source.glyph && textOf(known) !== textOf(source.glyph)) throw new Error('conflicting stitch font content version');
    entry[source.glyph.character] ??= source.glyph;
  }
  return pool;
}

function writtenSource(source: StitchSource): Json {
  return {
    fontId: source.fontId,
    contentVersion: source.contentVersion,
    threadIds: source.threadIds,
    ...(source.colorOrderGroup !== undefined && { colorOrderGroup: source.colorOrderGroup }),
    frameSubpath: source.frameSubpath,
    frame: source.frame,
    character: source.glyph.character,
  };
}

function writtenGenerator(generator: Generator): Generator | Json {
  if (generator.kind !== 'stitch-text') return generator;
  const text = generator as unknown as StitchTextGenerator;
  const characters = new Set(text.text);
  const glyphs = Object.fromEntries(Object.entries(text.font.glyphs).filter(([c]) => characters.has(c)));
  return { ...text, font: { ...text.font, glyphs } };
}

function writtenProject(project: Project): Json {
  const { symmetryAxes, symmetryLinks, ...rest } = project;
  const generators = project.generators && Object.fromEntries(Object.entries(project.generators).map(([id, g]) => [id, writtenGenerator(g)]));
  return {
    ...rest,
    objects: project.objects.map((o) => (o.stitchSource ? { ...o, stitchSource: writtenSource(o.stitchSource) } : o)),
    ...(generators && { generators }),
    ...(symmetryAxes && Object.keys(symmetryAxes).length > 0 && { symmetryAxes }),
    ...(symmetryLinks && Object.keys(symmetryLinks).length > 0 && { symmetryLinks }),
  };
}

/**
 * The project as document text, its in-the-hoop motif assignments
 * normalised first. Fails with "position.error.settings",
 * "conflicting stitch font content version" (one font version with two
 * different glyphs for a character) or "invalid fill turn style"; nothing is
 * written then.
 */
export function serializeProject(given: Project, preview?: string): string {
  const project = derivedRules().normalizeIth(given);
  if (project.positionCompensation) validatePositionCompensation(project.positionCompensation);
  const pool = glyphPool(project.objects);
  const document = {
    kind: PROJECT_DOCUMENT_KIND,
    version: projectVersion(project),
    project: writtenProject(project),
    ...(Object.keys(pool).length > 0 && { stitchGlyphs: pool }),
    ...(preview !== undefined && { preview }),
  };
  return JSON.stringify(document, withoutTurnStyle);
}

// The reader.

function requireVersion(version: number, least: number, message: string): void {
  if (version < least) throw new Error(message);
}

function readAnchor(value: unknown, place: string): Anchor {
  if (!isRecord(value)) throw new Error(`invalid anchor in ${place}`);
  const handle = (h: unknown) => (h === undefined || h === null ? null : readPoint(h, place));
  return { p: readPoint(value.p, place), hIn: handle(value.hIn), hOut: handle(value.hOut), smooth: value.smooth === true };
}

/** A stored path; fails with "invalid path/sub-path/anchor/point in " + place. */
export function readPath(value: unknown, place: string): Path {
  if (!isRecord(value) || !Array.isArray(value.subpaths)) throw new Error(`invalid path in ${place}`);
  return {
    subpaths: value.subpaths.map((s: unknown): SubPath => {
      if (!isRecord(s) || !Array.isArray(s.anchors)) throw new Error(`invalid sub-path in ${place}`);
      return { anchors: s.anchors.map((a: unknown) => readAnchor(a, place)), closed: s.closed === true };
    }),
  };
}

const isOneCodePoint = (v: unknown): v is string => typeof v === 'string' && v.length > 0 && [...v].length === 1;
const normalizedDegrees = (deg: number) => {
  const d = ((deg % 360) + 360) % 360;
  return d === 360 ? 0 : d;
};

function readSymmetryRef(value: unknown): SymmetryRef {
  if (!isRecord(value) || typeof value.linkId !== 'string' || typeof value.sourceId !== 'string' || !isNumber(value.variant)) {
    throw new Error('invalid symmetry reference');
  }
  const ref = { linkId: value.linkId, sourceId: value.sourceId, variant: value.variant };
  if (value.variants === undefined) return ref;
  const variants = value.variants;
  const valid =
    Array.isArray(variants) &&
    variants.length <= 24 &&
    variants.every((v) => Number.isInteger(v) && v >= 0 && v <= 23) &&
    typeof value.componentKey === 'string';
  if (!valid) throw new Error('invalid joined symmetry reference');
  return { ...ref, variants: [...(variants as number[])], componentKey: value.componentKey as string };
}

function readStitchSource(value: unknown, subpathCount: number): StitchSource {
  const s = isRecord(value) ? value : {};
  const shaped =
    typeof s.fontId === 'string' &&
    typeof s.contentVersion === 'string' &&
    Number.isInteger(s.frameSubpath) &&
    (s.frameSubpath as number) >= 0 &&
    (s.frameSubpath as number) + 3 === subpathCount &&
    Array.isArray(s.frame) &&
    s.frame.length === 3 &&
    Array.isArray(s.threadIds) &&
    s.threadIds.every((t) => typeof t === 'string');
  if (!shaped) throw new Error('invalid stitch font source');
  const group = s.colorOrderGroup;
  if (group !== undefined && !(typeof group === 'string' && group.length >= 1 && group.length <= 200)) {
    throw new Error('invalid stitch colour order group');
  }
  const glyph = validateStitchGlyph(s.glyph);
  const threadIds = s.threadIds as string[];
  if (threadIds.length !== glyph.threads.length) throw new Error('invalid stitch font colour references');
  const frame = (s.frame as unknown[]).map((p) => readPoint(p, 'stitch font frame')) as [Point, Point, Point];
  return {
    fontId: s.fontId as string,
    contentVersion: s.contentVersion as string,
    glyph,
    threadIds: [...threadIds],
    ...(group !== undefined && { colorOrderGroup: group as string }),
    frameSubpath: s.frameSubpath as number,
    frame,
  };
}

function readPatternPose(value: unknown): PatternPose | undefined {
  if (!isRecord(value) || ![value.part, value.angle, value.x, value.y].every(isNumber)) return undefined;
  return {
    part: value.part as number,
    angle: value.angle as number,
    x: value.x as number,
    y: value.y as number,
    rigid: value.rigid === true,
    ...(isNumber(value.sourceAngleDeg) && { sourceAngleDeg: value.sourceAngleDeg }),
    ...(typeof value.sourceRevision === 'string' && { sourceRevision: value.sourceRevision }),
  };
}

/** A stored object at `place` ("object 3"), holding only the fields of a design object. */
export function readObject(value: unknown, place: string): DesignObject {
  const o = isRecord(value) ? value : {};
  if (typeof o.id !== 'string' || typeof o.name !== 'string' || typeof o.colorId !== 'string') throw new Error(`invalid ${place}`);
  const path = readPath(o.path, place);
  const params = normalizeParams(o.params, place);
  const byMode = o.paramsByMode === undefined ? {} : normalizeParamsByMode(o.paramsByMode, place);
  const pose = readPatternPose(o.patternPose);
  return {
    id: o.id,
    name: o.name,
    colorId: o.colorId,
    path,
    params,
    ...(Object.keys(byMode).length > 0 && { paramsByMode: byMode }),
    visible: o.visible !== false,
    locked: o.locked === true,
    ...(typeof o.groupId === 'string' && { groupId: o.groupId }),
    ...(typeof o.genId === 'string' && { genId: o.genId }),
    ...(isOneCodePoint(o.textCharacter) && { textCharacter: o.textCharacter }),
    ...(pose && { patternPose: pose }),
    ...(o.stitchSource !== undefined && { stitchSource: readStitchSource(o.stitchSource, path.subpaths.length) }),
    ...(o.stitchPlacement !== undefined && { stitchPlacement: validateStitchFrame(o.stitchPlacement) }),
    ...(o.symmetry !== undefined && { symmetry: readSymmetryRef(o.symmetry) }),
    ...((o.trimAfter === 'trim' || o.trimAfter === 'jump') && { trimAfter: o.trimAfter }),
    ...(o.stopAfter === true && { stopAfter: true as const }),
    ...(isNumber(o.rotationDeg) && { rotationDeg: normalizedDegrees(o.rotationDeg) }),
    ...(o.registration === true && { registration: true as const }),
    ...(o.bastingFrame === true && { bastingFrame: true as const }),
    ...(o.startLocked === true && { startLocked: true as const }),
  };
}

const SHAPE_PARAMS = ['points', 'inner', 'radius', 'thickness', 'phase', 'sweep', 'leftAngle', 'rightAngle', 'notch', 'curve', 'tipPosition', 'bend'];

interface ShapePlacement {
  readonly placement?: ShapeGenerator['placement'];
  readonly pathReversed?: true;
  readonly pathStart?: { readonly sub: number; readonly near: Point };
}

/** The placement fields of a stored shape generator, checked. */
function readShapePlacement(g: Json): ShapePlacement {
  if (g.pathReversed !== undefined && typeof g.pathReversed !== 'boolean') throw new Error('invalid shape direction');
  let pathStart: ShapePlacement['pathStart'];
  if (g.pathStart !== undefined) {
    const start = g.pathStart;
    if (!isRecord(start) || !Number.isInteger(start.sub) || (start.sub as number) < 0) throw new Error('invalid shape start');
    pathStart = { sub: start.sub as number, near: readPoint(start.near, 'shape start') };
  }
  return {
    ...(g.placement !== undefined && { placement: validateAffine(g.placement) }),
    ...(g.pathReversed === true && { pathReversed: true as const }),
    ...(pathStart && { pathStart }),
  };
}

/**
 * A stored shape generator, or nothing when its shape, colour, name or box is
 * malformed; malformed stitch parameters, placement or start fail.
 */
export function readShapeGenerator(g: Json): ShapeGenerator | undefined {
  const box = g.box;
  const validBox = isRecord(box) && [box.x, box.y, box.w, box.h].every(isNumber);
  if (typeof g.shape !== 'string' || typeof g.colorId !== 'string' || typeof g.name !== 'string' || !validBox) return undefined;
  const stored = isRecord(g.params) ? g.params : {};
  const params = Object.fromEntries(SHAPE_PARAMS.filter((k) => isNumber(stored[k])).map((k) => [k, stored[k] as number]));
  const stitch = normalizeParams(g.stitch, 'Formen-Generator');
  const placement = readShapePlacement(g);
  return {
    kind: 'shape',
    shape: g.shape,
    box: { x: box.x as number, y: box.y as number, w: box.w as number, h: box.h as number },
    params,
    ...(isNumber(g.rotationDeg) && g.rotationDeg !== 0 && { rotationDeg: g.rotationDeg }),
    ...placement,
    colorId: g.colorId,
    stitch,
    name: g.name,
  } as ShapeGenerator;
}

function readPatternPart(value: unknown): PatternPart | undefined {
  try {
    if (!isRecord(value) || typeof value.colorId !== 'string') return undefined;
    const shape = isRecord(value.shape) ? readShapeGenerator(value.shape) : undefined;
    if (value.shape !== undefined && !shape) return undefined;
    return {
      path: readPath(value.path, 'pattern part'),
      colorId: value.colorId,
      params: normalizeParams(value.params, 'pattern part'),
      ...(shape && { shape }),
    };
  } catch {
    return undefined;
  }
}

/** A stored pattern generator, or nothing when anything in it is malformed (bad parts of a linear pattern are left out). */
export function readPatternGenerator(g: Json): PatternGenerator | undefined {
  try {
    if (!isRecord(g.motif) || !Array.isArray(g.motif.subpaths) || !isNumber(g.motifSizeMm) || !isNumber(g.count)) return undefined;
    if (typeof g.colorId !== 'string') return undefined;
    const storedParts = Array.isArray(g.parts) ? g.parts : undefined;
    const parts = storedParts?.map(readPatternPart);
    let radial: PatternGenerator['radial'];
    if (g.radial !== undefined) {
      const r = isRecord(g.radial) ? g.radial : {};
      const complete = parts !== undefined && parts.every((p) => p !== undefined);
      const validCount = Number.isInteger(g.count) && g.count >= 1 && g.count <= 500;
      const pivot = r.pivot;
      if (!isRecord(pivot) || !isNumber(pivot.x) || !isNumber(pivot.y) || !isNumber(r.baseSizeMm) || r.baseSizeMm <= 0) return undefined;
      if (g.motifSizeMm <= 0 || !validCount || !complete) return undefined;
      radial = { pivot: { x: pivot.x, y: pivot.y }, baseSizeMm: r.baseSizeMm, direction: r.direction === -1 ? -1 : 1 };
    }
    const kept = parts?.filter((p): p is PatternPart => p !== undefined);
    return {
      kind: 'pattern',
      motif: readPath(g.motif, 'pattern'),
      motifSizeMm: g.motifSizeMm,
      count: g.count,
      rotate: g.rotate === true,
      cornerFill: g.cornerFill === true,
      ...(g.rotateFill === true && { rotateFill: true as const }),
      colorId: g.colorId,
      params: normalizeParams(g.params, 'pattern'),
      ...(typeof g.pathId === 'string' && { pathId: g.pathId }),
      ...(isNumber(g.pathOffsetMm) && { pathOffsetMm: g.pathOffsetMm }),
      ...(isNumber(g.pitchDeg) && { pitchDeg: g.pitchDeg }),
      ...(isNumber(g.rotateStepDeg) && { rotateStepDeg: g.rotateStepDeg }),
      ...(radial && { radial }),
      ...(kept && kept.length > 0 && { parts: kept }),
    };
  } catch {
    return undefined;
  }
}

/** A stored generator of any kind: the record, or nothing when it is dropped. */
function readGenerator(g: unknown): Generator | undefined {
  if (!isRecord(g)) return undefined;
  switch (g.kind) {
    case 'stitch-text':
      return readStitchTextGenerator(g) as unknown as Generator;
    case 'text':
      return readTextGenerator(g) as TextGenerator | undefined as Generator | undefined;
    case 'shape':
      return readShapeGenerator(g);
    case 'pattern':
      return readPatternGenerator(g);
    default:
      return undefined;
  }
}

const MAX_POOL_KEYS = 4096;
const MAX_POOL_STITCHES = 8_000_000;

/** The stored glyph pool, checked: font version key → character → glyph. */
function readGlyphPool(stored: unknown, version: number): Map<string, Map<string, StitchGlyph>> {
  const shaped =
    version >= 5 &&
    isRecord(stored) &&
    Object.keys(stored).length <= MAX_POOL_KEYS &&
    Object.values(stored).every((v) => isRecord(v) && Object.keys(v).length <= MAX_POOL_KEYS);
  if (!shaped) throw new Error('invalid stitch font pool');
  const pool = new Map<string, Map<string, StitchGlyph>>();
  let stitches = 0;
  for (const [key, glyphs] of Object.entries(stored as Record<string, Json>)) {
    const entry = new Map<string, StitchGlyph>();
    for (const [character, value] of Object.entries(glyphs)) {
      let glyph: StitchGlyph;
      try {
        glyph = validateStitchGlyph(value);
      } catch {
        throw new Error('invalid stitch font pool size');
      }
      stitches += glyph.stitches.length;
      if (glyph.character !== character || stitches > MAX_POOL_STITCHES) throw new Error('invalid stitch font pool size');
      entry.set(character, glyph);
    }
    pool.set(key, entry);
  }
  return pool;
}

/** The stored objects with every pooled glyph put back into its stitch source. */
function withPooledGlyphs(objects: readonly unknown[], pool: Map<string, Map<string, StitchGlyph>> | undefined): unknown[] {
  return objects.map((o) => {
    const source = isRecord(o) ? stitchSourceOf(o) : undefined;
    if (!source || source.glyph !== undefined) return o;
    const glyph = pool?.get(`${String(source.fontId)}/${String(source.contentVersion)}`)?.get(source.character as string);
    if (!glyph) throw new Error('missing stitch font glyph source');
    const { character: _character, ...rest } = source;
    return { ...(o as Json), stitchSource: { ...rest, glyph } };
  });
}

function readHoop(value: unknown): Hoop {
  const h = isRecord(value) ? value : {};
  if (typeof h.name !== 'string' || !isNumber(h.widthMm) || !isNumber(h.heightMm)) throw new Error('invalid hoop');
  const sides: readonly unknown[] = ['left', 'right', 'both', 'inner', 'none'];
  return { name: h.name, widthMm: h.widthMm, heightMm: h.heightMm, ...(sides.includes(h.mountSide) && { mountSide: h.mountSide as Hoop['mountSide'] }) };
}

function readImage(value: unknown): BackgroundImage | null {
  if (!isRecord(value) || typeof value.dataUrl !== 'string') return null;
  const { xMm, yMm, widthMm, heightMm, opacity } = value;
  if (![xMm, yMm, widthMm, heightMm, opacity].every(isNumber)) return null;
  return {
    dataUrl: value.dataUrl,
    xMm: xMm as number,
    yMm: yMm as number,
    widthMm: widthMm as number,
    heightMm: heightMm as number,
    opacity: opacity as number,
    visible: value.visible === true,
    ...(value.locked === true && { locked: true as const }),
    ...(isNumber(value.rotationDeg) && value.rotationDeg !== 0 && { rotationDeg: value.rotationDeg }),
  };
}

function readPalette(list: readonly unknown[]): PaletteEntry[] {
  return list.map((e, i) => {
    if (!isRecord(e) || typeof e.id !== 'string' || typeof e.hex !== 'string' || typeof e.name !== 'string') {
      throw new Error(`invalid palette color ${i + 1}`);
    }
    return validateThreadColor(e);
  });
}

function readManualHoops(value: unknown): ManualHoop[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((m: unknown): ManualHoop[] => {
    if (!isRecord(m) || ![m.x, m.y, m.w, m.h].every(isNumber) || !((m.w as number) > 0 && (m.h as number) > 0)) return [];
    return [{ x: m.x as number, y: m.y as number, w: m.w as number, h: m.h as number, ...(m.rot === 90 && { rot: 90 as const }) }];
  });
}

/** Group names of groups in use, when not blank. */
function readGroupNames(value: unknown, objects: readonly DesignObject[]): Record<string, string> {
  if (!isRecord(value)) return {};
  const used = new Set(objects.map((o) => o.groupId).filter((g) => g !== undefined));
  return Object.fromEntries(
    Object.entries(value).filter((entry): entry is [string, string] => used.has(entry[0]) && typeof entry[1] === 'string' && entry[1].trim() !== ''),
  );
}

/** The generators some object names, read; a dropped radial pattern releases its copies. */
function readGenerators(stored: unknown, objects: DesignObject[]): { generators: Record<string, Generator>; objects: DesignObject[] } {
  const named = new Set(objects.map((o) => o.genId).filter((g) => g !== undefined));
  const generators: Record<string, Generator> = {};
  const released = new Set<string>();
  for (const [id, g] of isRecord(stored) ? Object.entries(stored) : []) {
    if (!named.has(id)) continue;
    const read = readGenerator(g);
    if (read) generators[id] = read;
    else if (isRecord(g) && g.radial !== undefined) released.add(id);
  }
  if (released.size === 0) return { generators, objects };
  const freed = objects.map((o) => {
    if (o.genId === undefined || !released.has(o.genId)) return o;
    const { genId: _genId, patternPose: _pose, ...rest } = o;
    return rest;
  });
  return { generators, objects: freed };
}

/** The checks on stitch-font glyph objects: version, mode, colours in the palette and an unscaled pose. */
function checkStitchFontObjects(objects: readonly DesignObject[], palette: readonly PaletteEntry[], version: number): void {
  const ids = new Set(palette.map((e) => e.id));
  for (const object of objects) {
    if (!object.stitchSource) continue;
    requireVersion(version, 5, 'stitch fonts require project version 5');
    if (object.params.mode !== 'manual') throw new Error('invalid stitch font mode');
    if (!objectThreadColorIds(object).every((id) => ids.has(id))) throw new Error('missing stitch font colour');
    stitchTextPose(object);
  }
}

/** The version rules that look at stored records, before they are read. */
function checkStoredVersion(project: Json, version: number): void {
  if (version < 10 && paramRecords(project).some(hasWidthProfile)) throw new Error('satin width profiles require project version 10');
  if (version < 9 && generatorsOf(project).some(hasGlyphAliases)) throw new Error('unencoded text glyphs require project version 9');
  if (version < 7 && paramRecords(project).some((p) => isIth(p) && p.frontSeamOffsetMm !== undefined)) {
    throw new Error('ITH allowance placement requires project version 7');
  }
}

/**
 * Reads a project document. `fallbackName` (a file's stem) names a design
 * that has no name of its own. Every failure throws with the reader's
 * message ("not valid JSON", "not a Tessaline project file", "unsupported
 * project version 17", "invalid object 3", ...); nothing is half-read.
 */
export function parseProject(text: string, fallbackName?: string): Project {
  let document: unknown;
  try {
    document = JSON.parse(text);
  } catch {
    throw new Error('not valid JSON');
  }
  if (!isRecord(document) || (document.kind !== PROJECT_DOCUMENT_KIND && document.kind !== OLDER_KIND)) {
    throw new Error('not a Tessaline project file');
  }
  const version = document.version;
  if (!isNumber(version) || version > PROJECT_VERSION) throw new Error(`unsupported project version ${String(version)}`);
  if (!isRecord(document.project)) throw new Error('missing project data');
  const stored = migrateRetiredConstructions(document.project, version);
  if (!Array.isArray(stored.objects) || !Array.isArray(stored.palette)) throw new Error('missing objects/palette');

  for (const g of generatorsOf(stored)) {
    if (g.kind !== 'shape' || !hasPlacement(g)) continue;
    requireVersion(version, 8, 'shape placement requires project version 8');
    readShapePlacement(g);
  }
  checkStoredVersion(stored, version);
  const pool = document.stitchGlyphs === undefined ? undefined : readGlyphPool(document.stitchGlyphs, version);
  const hoop = readHoop(stored.hoop);
  const image = readImage(stored.image);
  const read = withPooledGlyphs(stored.objects, pool).map((o, i) => readObject(o, `object ${i + 1}`));
  if (version < 16 && read.some((o) => [o.params, ...Object.values(o.paramsByMode ?? {})].some((p) => isSatinBranching(p as unknown as Json)))) {
    throw new Error('joined satin requires project version 16');
  }
  if (version < 9 && read.some((o) => o.stopAfter)) throw new Error('object machine stops require project version 9');
  const palette = readPalette(stored.palette);
  checkStitchFontObjects(read, palette, version);
  const groupNames = readGroupNames(stored.groupNames, read);
  const { generators, objects } = readGenerators(stored.generators, read);
  const manualHoops = readManualHoops(stored.manualHoops);
  const offset = stored.multiHoopOffsetMm;
  const keepOffset = isRecord(offset) && isNumber(offset.x) && isNumber(offset.y) && !(offset.x === 0 && offset.y === 0);

  const readProject = { generators, objects } as unknown as Json;
  if (version < 15 && shapesOf(readProject).some(isLateShape)) throw new Error('these shapes require project version 15');
  if (stored.positionCompensation !== undefined && version < 12) throw new Error('position.error.settings');
  if (version < 13 && usesColorOrder(readProject)) throw new Error('stitch colour ordering requires project version 13');

  const recentColors = normalizeRecentColors(stored.recentColors);
  const project: Project = {
    ...(stored.positionCompensation !== undefined && { positionCompensation: validatePositionCompensation(stored.positionCompensation) }),
    designName: designNameOrFallback(stored.designName, fallbackName),
    objects,
    palette,
    ...(recentColors.length > 0 && { recentColors }),
    hoop,
    image,
    ...(Object.keys(groupNames).length > 0 && { groupNames }),
    ...(Object.keys(generators).length > 0 && { generators }),
    ...(manualHoops.length > 0 && { manualHoops }),
    ...(stored.multiHoopMode === 'manual' && { multiHoopMode: 'manual' as const }),
    ...(keepOffset && { multiHoopOffsetMm: { x: offset.x as number, y: offset.y as number } }),
    ...(stored.bundlePatches === true && { bundlePatches: true as const }),
    ...(stored.patchTackStops === 'once' && { patchTackStops: 'once' as const }),
  };
  const registered = validateSymmetryRegistry(project, stored, version, { readObject, readShapeGenerator, isRegistryId });
  return devFreeze(derivedRules().normalizeIth(pruneMissingIthReferences(registered)));
}

/**
 * Older documents may hold a retired construction (generator kind
 * "stitch-build") that replaced source objects by derived ones. It is
 * dissolved: the derived objects go, the sources come back in their saved
 * order. Fails with "invalid retired stitch construction".
 */
export function migrateRetiredConstructions(project: Json, version: number): Json {
  const constructions = isRecord(project.generators) ? Object.entries(project.generators).filter(([, g]) => isRecord(g) && g.kind === 'stitch-build') : [];
  if (constructions.length === 0) return project;
  return dissolveConstructions(project, version, constructions as [string, Json][]);
}

const RETIRED = 'invalid retired stitch construction';
const MAX_CONSTRUCTION_IDS = 512;

function retiredCheck(ok: boolean): asserts ok {
  if (!ok) throw new Error(RETIRED);
}

/** A list of at most `max` unique ids of 1 to 256 characters. */
function idList(value: unknown, max: number): string[] {
  retiredCheck(Array.isArray(value) && value.length <= max);
  const ids = value as unknown[];
  retiredCheck(ids.every((id) => typeof id === 'string' && id.length >= 1 && id.length <= 256));
  retiredCheck(new Set(ids).size === ids.length);
  return ids as string[];
}

interface Construction {
  readonly id: string;
  readonly sources: DesignObject[];
  readonly merged: Set<string>;
  readonly order: string[];
  readonly groupNames: Record<string, string>;
}

function readConstruction(id: string, g: Json, paletteIds: Set<string>): Construction {
  const originals = g.originals;
  retiredCheck(Array.isArray(originals) && originals.length >= 1 && originals.length <= MAX_CONSTRUCTION_IDS);
  let sources: DesignObject[];
  try {
    sources = originals.map((o: unknown, i: number) => readObject(o, `original ${i + 1}`));
  } catch {
    throw new Error(RETIRED);
  }
  retiredCheck(Array.isArray(g.assignments) && g.assignments.length <= MAX_CONSTRUCTION_IDS);
  retiredCheck(isNumber(g.overlapMm) && g.overlapMm >= 0 && g.overlapMm <= 2 && typeof g.thin === 'boolean');
  const order = idList(g.originalOrder, 100_000);
  idList(g.barrierIds, 100_000);
  const sourceIds = new Set(sources.map((s) => s.id));
  retiredCheck(sourceIds.size === sources.length && sources.every((s) => order.includes(s.id)));
  retiredCheck(sources.every((s) => !s.genId && !s.symmetry && !s.stitchSource && paletteIds.has(s.colorId)));
  const merged = new Set<string>();
  for (const a of g.assignments as unknown[]) {
    retiredCheck(isRecord(a) && typeof a.baseId === 'string');
    const members = idList(a.sourceIds, MAX_CONSTRUCTION_IDS);
    const covers = idList(a.coverIds, MAX_CONSTRUCTION_IDS);
    retiredCheck(members.includes(a.baseId as string) && [...members, ...covers].every((m) => sourceIds.has(m)));
    for (const m of members) if (m !== a.baseId) merged.add(m);
  }
  let groupNames: Record<string, string> = {};
  if (g.originalGroupNames !== undefined) {
    const names = g.originalGroupNames;
    retiredCheck(isRecord(names) && Object.keys(names).length <= MAX_CONSTRUCTION_IDS);
    const sourceGroups = new Set(sources.map((s) => s.groupId));
    retiredCheck(Object.entries(names).every(([k, v]) => sourceGroups.has(k) && typeof v === 'string' && v.length <= 256));
    groupNames = names as unknown as Record<string, string>;
  }
  return { id, sources, merged, order, groupNames };
}

/** The sources put back among the remaining objects by their saved order. */
function restoreOrder(remaining: Json[], construction: Construction): Json[] {
  const savedIndex = new Map(construction.order.map((id, i) => [id, i]));
  const remainingAt = remaining
    .map((o, position) => ({ position, saved: savedIndex.get(o.id as string) }))
    .filter((r): r is { position: number; saved: number } => r.saved !== undefined);
  const before = new Map<number, DesignObject[]>();
  const after = new Map<number, DesignObject[]>();
  const atEnd: DesignObject[] = [];
  const sources = [...construction.sources].sort((a, b) => savedIndex.get(a.id)! - savedIndex.get(b.id)!);
  for (const source of sources) {
    const i = savedIndex.get(source.id)!;
    const next = remainingAt.filter((r) => r.saved > i).sort((a, b) => a.saved - b.saved)[0];
    const previous = remainingAt.filter((r) => r.saved < i).sort((a, b) => b.saved - a.saved)[0];
    if (next) (before.get(next.position) ?? before.set(next.position, []).get(next.position)!).push(source);
    else if (previous) (after.get(previous.position) ?? after.set(previous.position, []).get(previous.position)!).push(source);
    else atEnd.push(source);
  }
  const out: Json[] = [];
  remaining.forEach((o, position) => {
    out.push(...((before.get(position) ?? []) as unknown as Json[]), o, ...((after.get(position) ?? []) as unknown as Json[]));
  });
  return [...out, ...(atEnd as unknown as Json[])];
}

function dissolveConstructions(project: Json, version: number, constructions: [string, Json][]): Json {
  retiredCheck(version >= 14);
  const storedObjects = Array.isArray(project.objects) ? project.objects : [];
  const palette = Array.isArray(project.palette) ? project.palette : [];
  retiredCheck(storedObjects.every(isRecord) && palette.every(isRecord));
  const paletteIds = new Set(palette.map((e) => (e as Json).id as string));
  let objects = storedObjects as Json[];
  const generators = { ...(project.generators as Json) };
  const groupNames: Json = { ...(isRecord(project.groupNames) ? project.groupNames : {}) };
  const claimed = new Set<string>();
  for (const [id, g] of constructions) {
    const construction = readConstruction(id, g, paletteIds);
    for (const s of construction.sources) {
      retiredCheck(!claimed.has(s.id));
      claimed.add(s.id);
    }
    const expected = new Set(construction.sources.map((s) => s.id).filter((s) => !construction.merged.has(s)));
    const derived = objects.filter((o) => o.genId === id);
    const derivedIds = new Set(derived.map((o) => o.id as string));
    retiredCheck(derivedIds.size === derived.length && derived.every((o) => o.groupId === id && expected.has(o.id as string)));
    retiredCheck(derivedIds.size === expected.size);
    const remaining = objects.filter((o) => o.genId !== id);
    retiredCheck(remaining.every((o) => !claimed.has(o.id as string)));
    objects = restoreOrder(remaining, construction);
    delete generators[id];
    delete groupNames[id];
    Object.assign(groupNames, construction.groupNames);
  }
  return { ...project, objects, generators, groupNames };
}
