// Generator edits: rebuilding a generator's objects, editing, dissolving and
// deleting generators, turning objects into radial or path patterns, and the
// palette handling of multicolour stitch fonts.
//
// The builders of the kinds are the generators' own (shapes, outline text,
// stitch text: derivedRules; patterns: patterns.ts); this module places their
// results in the object list and keeps the generator map consistent.
//
//   let next = regenerateGenerator(project, genId);
//   next = editGenerator(next, genId, { count: 8 }).project;
import { derivedRules } from '../derivedRules';
import type { DesignObject, Generator, PaletteEntry, PatternGenerator, PatternPart, Point, Project, TextGenerator } from '../model';
import type { FillParams, StitchParams } from '../model/params';
import { buildPatternObjects, type PatternLine } from './patterns';
import { boundsCenter, hasBounds, objectBounds, pathLine, polylineLength, transformPath } from '../paths/paths';
import { deepCopy, detachFromGenerator, findObject, generatorMembers, mapObjects, withField, withGenerator } from '../projectRecords';
import { randomUuid } from '../../platform/uuid';

type Fields = Readonly<Record<string, unknown>>;
const fieldsOf = (g: Generator) => g as unknown as Fields;

/** The line a generator follows: its path object's first sub-path flattened at 0.2 mm, with at least 2 points. */
export function followedLine(project: Project, generator: Generator): PatternLine | null {
  const pathId = fieldsOf(generator).pathId;
  const object = typeof pathId === 'string' && pathId ? findObject(project, pathId) : undefined;
  const points = object && pathLine(object.path);
  return points ? { points, closed: object!.path.subpaths[0]?.closed === true } : null;
}

/** The generator's objects rebuilt in place (at its first object, or at the end); unchanged when the builder gives nothing. */
export function regenerateGenerator(project: Project, genId: string, relayout = false): Project {
  const gen = project.generators?.[genId];
  if (!gen) return project;
  const members = generatorMembers(project, genId);
  const line = followedLine(project, gen);
  const rules = derivedRules();
  let built: DesignObject[] | null;
  switch (gen.kind) {
    case 'text':
      built = rules.buildTextObjects(genId, gen, members, line, relayout);
      break;
    case 'stitch-text':
      built = rules.layoutStitchText(genId, gen, members, line);
      break;
    case 'shape':
      built = rules.shapeGeneratorObject(genId, gen, members);
      break;
    default:
      built = buildPatternObjects(genId, gen as PatternGenerator, members, line);
  }
  if (!built || built.length === 0) return project;
  return replaceMembers(project, genId, built);
}

/** Puts `objects` in place of the generator's current objects, at the first one's position. */
export function replaceMembers(project: Project, genId: string, objects: readonly DesignObject[]): Project {
  const at = project.objects.findIndex((o) => o.genId === genId);
  const rest = project.objects.filter((o) => o.genId !== genId);
  const insertAt = at < 0 ? rest.length : project.objects.slice(0, at).filter((o) => o.genId !== genId).length;
  return { ...project, objects: [...rest.slice(0, insertAt), ...objects, ...rest.slice(insertAt)] };
}

/** The generators whose `pathId` names one of the objects, in the order of the generator map. */
export function followersOf(project: Project, objectIds: ReadonlySet<string>): string[] {
  return Object.entries(project.generators ?? {})
    .filter(([, g]) => {
      const pathId = fieldsOf(g).pathId;
      return typeof pathId === 'string' && objectIds.has(pathId);
    })
    .map(([id]) => id);
}

export function regenerateFollowers(project: Project, objectIds: ReadonlySet<string>): Project {
  return followersOf(project, objectIds).reduce((p, id) => regenerateGenerator(p, id), project);
}

/** Removes the generator; its objects stay, without `genId`, grouped under the generator's id. */
export function dissolveGenerator(project: Project, genId: string): Project {
  if (!project.generators?.[genId]) return project;
  const next = withGenerator(project, genId, undefined);
  return mapObjects(next, (o) => (o.genId === genId ? { ...detachFromGenerator(o, true), groupId: genId } : o));
}

/** Deletes generators that no longer have any object. */
export function dropEmptyGenerators(project: Project): Project {
  const used = new Set(project.objects.map((o) => o.genId).filter((id) => id !== undefined));
  let out = project;
  for (const id of Object.keys(project.generators ?? {})) if (!used.has(id)) out = withGenerator(out, id, undefined);
  return out;
}

/** Keeps one instance of the generator as plain objects; answers the kept ids. */
export function deleteGenerator(project: Project, genId: string): { project: Project; kept: string[] } | null {
  const gen = project.generators?.[genId];
  if (!gen) return null;
  const pattern = gen.kind === 'pattern' ? (gen as PatternGenerator) : null;
  const keepCount = pattern?.parts?.length ?? 1;
  let current = project;
  if (pattern?.pathId) {
    const single: PatternGenerator = { ...pattern, count: 1, rotate: false, pitchDeg: 0, rotateStepDeg: 0 };
    current = regenerateGenerator(withGenerator(current, genId, single), genId);
  }
  const members = generatorMembers(current, genId);
  const kept = members.slice(0, keepCount);
  const keptIds = new Set(kept.map((o) => o.id));
  const group = kept.length > 1 ? randomUuid() : undefined;
  const objects = current.objects
    .filter((o) => o.genId !== genId || keptIds.has(o.id))
    .map((o) => (keptIds.has(o.id) ? withField(detachFromGenerator(o, true), 'groupId', group) : o));
  return { project: withGenerator({ ...current, objects }, genId, undefined), kept: [...keptIds] };
}

// Stitch-font palette.

interface GlyphThreadRef {
  readonly hex: string;
  readonly id: string;
  readonly name: string;
}
type StitchTextRecord = TextGenerator & {
  font?: { multicolor?: boolean; glyphs?: Record<string, { threads?: readonly GlyphThreadRef[] }> };
  threadColorIds?: Readonly<Record<string, string>>;
  text?: string;
  pathId?: string;
  pathAnchor?: unknown;
  origin?: Point;
  rotationDeg?: number;
  stitchMode?: string;
  fontName?: unknown;
  heightMm?: unknown;
};

const HEX6 = /^#[0-9a-f]{6}$/i;

function fontThreads(gen: StitchTextRecord): GlyphThreadRef[] {
  return Object.values(gen.font?.glyphs ?? {}).flatMap((g) => g.threads ?? []);
}

export function isMulticolorFont(generator: Generator): boolean {
  const gen = generator as StitchTextRecord;
  if (gen.font?.multicolor !== undefined) return gen.font.multicolor;
  return new Set(fontThreads(gen).map((t) => t.hex.toLowerCase())).size > 1;
}

/**
 * Gives every thread colour of a multicolour font a palette entry (an
 * override's colour when one is given for its hex), keyed by the thread's
 * lower-case hex: the entry it already names, else the first entry of that
 * hex, else a new entry. Throws "Invalid stitch font
 * colour" for a colour that is not "#" with six hex digits.
 */
export function applyStitchTextPalette(
  project: Project,
  generator: Generator,
  overrides: Readonly<Record<string, string>> = {},
): { project: Project; generator: Generator } {
  const gen = generator as StitchTextRecord;
  if (!isMulticolorFont(gen)) return { project, generator };
  const palette: PaletteEntry[] = [...project.palette];
  const map: Record<string, string> = {};
  for (const thread of fontThreads(gen)) {
    const lower = thread.hex.toLowerCase();
    const override = overrides[lower];
    const hex = override ?? thread.hex;
    if (!HEX6.test(hex)) throw new Error('Invalid stitch font colour');
    if (map[lower]) continue;
    const named = override === undefined ? (gen.threadColorIds?.[lower] ?? gen.threadColorIds?.[thread.hex]) : undefined;
    if (named && palette.some((e) => e.id === named)) {
      map[lower] = named;
      continue;
    }
    const same = palette.find((e) => e.hex.toLowerCase() === hex.toLowerCase());
    if (same) map[lower] = same.id;
    else {
      const entry: PaletteEntry = { id: randomUuid(), name: thread.name, hex };
      palette.push(entry);
      map[lower] = entry.id;
    }
  }
  const next = palette.length === project.palette.length ? project : { ...project, palette };
  return { project: next, generator: { ...gen, threadColorIds: map } as Generator };
}

/** Changes a generator and rebuilds its objects; answers the new selection (its objects) too. */
export function editGenerator(
  project: Project,
  genId: string,
  partial: Readonly<Record<string, unknown>>,
  overrides?: Readonly<Record<string, string>>,
): { project: Project; selection: string[] | null } | null {
  const start = project.generators?.[genId];
  if (!start) return null;
  const rules = derivedRules();
  let gen = start as StitchTextRecord;
  if (start.kind === 'shape') {
    const first = generatorMembers(project, genId)[0];
    if (first) gen = { ...gen, colorId: first.colorId } as StitchTextRecord;
  }
  if (start.kind === 'text') gen = rules.syncTextFromObjects(start, generatorMembers(project, genId)) as StitchTextRecord;
  const isText = gen.kind === 'text' || gen.kind === 'stitch-text';
  if (isText && gen.pathId && 'pathId' in partial && !partial.pathId) {
    const b = objectBounds(generatorMembers(project, genId));
    if (hasBounds(b)) gen = { ...gen, origin: boundsCenter(b), rotationDeg: 0 };
  }
  let next = { ...gen, ...partial } as StitchTextRecord;
  if (isText && 'pathId' in partial && partial.pathId !== gen.pathId) next = withField(next, 'pathAnchor', undefined);
  if (gen.kind === 'stitch-text' && next.kind === 'text') {
    for (const key of ['font', 'threadColorIds', 'colorOrder', 'mirrorX', 'mirrorY'] as const)
      next = withField(next as Record<string, unknown>, key, undefined) as StitchTextRecord;
  }
  let out = project;
  if (next.kind === 'stitch-text') {
    next = withUsedGlyphs(next);
    const paletted = applyStitchTextPalette(out, next, overrides);
    out = paletted.project;
    next = paletted.generator as StitchTextRecord;
  }
  const relayout =
    (gen.kind !== 'text' && next.kind === 'text') ||
    (next.kind === 'text' && gen.kind === 'text' && next.stitchMode !== gen.stitchMode) ||
    (next.kind === 'text' &&
      next.stitchMode === 'auto' &&
      gen.fontName !== undefined &&
      next.fontName !== undefined &&
      rules.autoTextMode(gen.fontName, gen.heightMm, 'auto') !== rules.autoTextMode(next.fontName, next.heightMm, 'auto'));
  out = withGenerator(out, genId, next as Generator);
  if (overrides && Object.keys(overrides).length > 0 && next.kind === 'stitch-text') out = recolorOverridden(out, genId, overrides);
  out = regenerateGenerator(out, genId, relayout);
  const members = generatorMembers(out, genId).map((o) => o.id);
  return { project: out, selection: members.length > 0 ? members : null };
}

/** The stitch text with its font cut down to the glyphs its text uses. */
export function withUsedGlyphs<G extends Generator>(generator: G): G {
  const gen = generator as unknown as StitchTextRecord;
  if (gen.font === undefined) return generator;
  return { ...generator, font: derivedRules().subsetStitchFont(gen.font, [...new Set(gen.text ?? '')]) };
}

/** Glyph objects whose first thread colour was overridden take their first thread id as colour. */
function recolorOverridden(project: Project, genId: string, overrides: Readonly<Record<string, string>>): Project {
  return mapObjects(project, (o) => {
    const first = o.stitchSource?.glyph.threads[0];
    if (o.genId !== genId || !first || overrides[first.hex.toLowerCase()] === undefined) return o;
    const id = o.stitchSource!.threadIds[0];
    return id && id !== o.colorId ? { ...o, colorId: id } : o;
  });
}

const editable = (o: DesignObject | undefined): o is DesignObject => !!o && !o.locked && !o.registration;

function withoutGuideId(params: StitchParams): StitchParams {
  return params.mode === 'fill' ? (withField(params, 'guidePathId', undefined) as FillParams) : params;
}

/** Objects that belonged to the same generators as `sources` lose them; generators left without objects are deleted. */
function releaseSourceGenerators(project: Project, sources: readonly DesignObject[], keep: string): Project {
  const gens = new Set(sources.map((o) => o.genId).filter((g): g is string => !!g && g !== keep));
  const loosened = mapObjects(project, (o) => (o.genId && gens.has(o.genId) ? detachFromGenerator(o, true) : o));
  let out = loosened;
  for (const g of gens) out = withGenerator(out, g, undefined);
  return dropEmptyGenerators(out);
}

/** The editable objects turned into a radial pattern of 6 copies around the pivot; null when nothing qualifies. */
export function createRadialPattern(project: Project, ids: readonly string[], pivot: Point): { project: Project; selection: string[] } | null {
  const listed = ids.map((id) => findObject(project, id)).filter((o): o is DesignObject => !!o);
  if (listed.some((o) => o.stitchSource) || !Number.isFinite(pivot.x) || !Number.isFinite(pivot.y)) return null;
  const sources = listed.filter(editable);
  if (sources.length === 0) return null;
  const parts: PatternPart[] = sources.map((o) => ({ path: deepCopy(o.path), colorId: o.colorId, params: withoutGuideId(deepCopy(o.params)) }));
  const b = objectBounds(sources);
  const height = b.maxY - b.minY;
  const base = height > 1e-6 ? height : Math.max(b.maxX - b.minX, 0.5);
  const genId = randomUuid();
  const gen: PatternGenerator = {
    kind: 'pattern',
    radial: { pivot: { x: pivot.x, y: pivot.y }, baseSizeMm: base, direction: 1 },
    motif: { subpaths: parts.flatMap((p) => p.path.subpaths) },
    motifSizeMm: base,
    count: 6,
    rotate: true,
    rotateFill: true,
    cornerFill: false,
    parts,
    colorId: parts[0]!.colorId,
    params: parts[0]!.params,
  };
  const built = buildPatternObjects(genId, gen, sources, null);
  if (built.length === 0) return null;
  const sourceIds = new Set(sources.map((o) => o.id));
  const at = project.objects.findIndex((o) => sourceIds.has(o.id));
  const rest = project.objects.filter((o) => !sourceIds.has(o.id));
  const insertAt = project.objects.slice(0, at).filter((o) => !sourceIds.has(o.id)).length;
  let out: Project = { ...project, objects: [...rest.slice(0, insertAt), ...built, ...rest.slice(insertAt)] };
  out = withGenerator(out, genId, gen);
  out = releaseSourceGenerators(out, sources, genId);
  return { project: out, selection: built.map((o) => o.id) };
}

/** The objects turned into a motif repeated along the path object; null when nothing results. */
export function createPatternGenerator(
  project: Project,
  ids: readonly string[],
  pathId: string,
  quarterTurns: number,
): { project: Project; selection: string[] } | null {
  const pathObject = findObject(project, pathId);
  const listed = ids.filter((id) => id !== pathId).map((id) => findObject(project, id));
  if (!pathObject || listed.some((o) => o?.stitchSource)) return null;
  const sources = listed.filter((o): o is DesignObject => !!o);
  if (sources.length === 0) return null;
  const b = objectBounds(sources);
  const height = b.maxY - b.minY;
  if (!(height > 1e-6)) return null;
  const c = boundsCenter(b);
  const normalize = [1 / height, 0, 0, 1 / height, -c.x / height, -c.y / height] as const;
  const parts: PatternPart[] = sources.map((o) => {
    const params = withoutGuideId(deepCopy(o.params));
    const shape = o.genId ? project.generators?.[o.genId] : undefined;
    return {
      path: transformPath(o.path, normalize),
      colorId: o.colorId,
      params:
        params.mode === 'fill' && params.guideCurve
          ? { ...params, guideCurve: params.guideCurve.map((p) => ({ x: (p.x - c.x) / height, y: (p.y - c.y) / height })) }
          : params,
      ...(shape?.kind === 'shape' && { shape: deepCopy(shape) }),
    };
  });
  const points = pathLine(pathObject.path);
  const width = (b.maxX - b.minX) / height;
  const lineLength = points ? polylineLength(points) : 0;
  const genId = randomUuid();
  const gen: PatternGenerator = {
    kind: 'pattern',
    motif: { subpaths: parts.flatMap((p) => p.path.subpaths) },
    motifSizeMm: height,
    count: Math.min(100, Math.max(1, Math.round(lineLength / Math.max(width * height, 1)))),
    rotate: true,
    pitchDeg: 90 * (((quarterTurns % 4) + 4) % 4),
    cornerFill: false,
    pathId,
    colorId: parts[0]!.colorId,
    params: parts[0]!.params,
    ...((parts.length > 1 || parts.some((p) => p.shape)) && { parts }),
  };
  const sourceIds = new Set(sources.map((o) => o.id));
  let out: Project = { ...project, objects: project.objects.filter((o) => !sourceIds.has(o.id)) };
  out = withGenerator(releaseSourceGenerators(out, sources, genId), genId, gen);
  const built = regenerateGenerator(out, genId);
  if (built === out) return null;
  return { project: built, selection: generatorMembers(built, genId).map((o) => o.id) };
}
