// The rules of other areas that the commit step and the document operations
// call: symmetry reflow and links, shape and text generators, stitch-text
// poses, in-the-hoop references, and the stitch engine's per-object services.
//
// Each area installs its implementation once at start-up (and in its tests);
// until it has, the rule is the neutral one written here: a project without
// symmetry, generators of those kinds or in-the-hoop objects passes through
// unchanged, and builders answer nothing, so edits of plain objects work on
// their own.
//
//   installDerivedRules({ reflowSymmetry, syncGradientPartners });
//   const next = derivedRules().reflowSymmetry(current, candidate);
import type { Affine, DesignObject, Generator, Path, Point, Project, Stitch, SymmetryAxis } from './model';
import type { StitchParams } from './model/params';

/** What a symmetry rule throws to refuse an edit: its translation key starts with "symmetry.". */
export function symmetryErrorKey(error: unknown): string | null {
  const key = (error as { key?: unknown } | null)?.key;
  return typeof key === 'string' && key.startsWith('symmetry.') ? key : null;
}

/** What the clipboard keeps of a text generator some of whose objects were copied. */
export interface TextCopy {
  readonly generator: Generator;
  readonly memberIds: readonly string[];
  /** Object id to the single character it shows. */
  readonly characters: Readonly<Record<string, string>>;
  /** The path object the text follows, if any. */
  readonly guide?: DesignObject;
  readonly groupName?: string;
}

/** The line a generator follows: the first sub-path of its path object, flattened at 0.2 mm. */
export interface FollowedLine {
  readonly points: readonly Point[];
  readonly closed: boolean;
}

export interface DerivedRules {
  // Symmetry.
  /** The candidate with every symmetric copy rebuilt from its source; throws a symmetry error to refuse. */
  reflowSymmetry(current: Project, candidate: Project): Project;
  /** Gradient partners of symmetric copies kept in step; throws "symmetry.tooLarge". */
  syncGradientPartners(project: Project): Project;
  createSymmetryCopies(project: Project, axisId: string, ids: readonly string[]): Project;
  createJoinedSymmetry(project: Project, axisId: string, ids: readonly string[], sector: unknown): Project;
  updateSymmetryAxis(project: Project, axisId: string, partial: Partial<SymmetryAxis>): Project;
  dissolveSymmetryLinks(project: Project, linkIds: readonly string[]): Project;
  /** Removes the axis and dissolves every link on it. */
  removeSymmetryAxis(project: Project, axisId: string): Project;
  /** Keeps only the selected members of the selected objects' links and dissolves those links. */
  dissolveSymmetryForSelection(project: Project, ids: readonly string[]): Project;
  replaceJoinedSource(project: Project, linkId: string, path: Path): Project;
  /** The similarity mapping one outline onto the other, or null. */
  similarityBetween(from: Path, to: Path): Affine | null;
  /** Parameters carried through an affine (fill angles, guides, width profiles). */
  transformParams(params: StitchParams, m: Affine): StitchParams;

  // Generators.
  /** The one object of a shape generator, starting from its previous object when there is one. */
  shapeGeneratorObject(genId: string, generator: Generator, previous: readonly DesignObject[]): DesignObject[] | null;
  shapeGeneratorPath(generator: Generator): Path | null;
  /** Outline text rebuilt; null when the builder gives nothing. */
  buildTextObjects(genId: string, generator: Generator, objects: readonly DesignObject[], line: FollowedLine | null, relayout: boolean): DesignObject[] | null;
  layoutStitchText(genId: string, generator: Generator, objects: readonly DesignObject[], line: FollowedLine | null): DesignObject[] | null;
  /** A font holding deep copies of only the glyphs of these characters. */
  subsetStitchFont(font: unknown, characters: readonly string[]): unknown;
  /** The text generator brought up to date with edits made to its letter objects. */
  syncTextFromObjects(generator: Generator, objects: readonly DesignObject[]): Generator;
  autoTextMode(font: unknown, heightMm: unknown, mode: 'auto'): string | null;
  /** The characters an outline text lays out as letters, in order; null when its font is not loaded. */
  textCharacters(generator: Generator): string[] | null;
  /** The pose of a stitch-font object; throws when its frame markers are no unscaled rigid copy of the glyph frame. */
  stitchTextPose(object: DesignObject): unknown;
  closedPathBaseAnchor(line: readonly Point[]): Point;
  /**
   * Text and stitch-text generators re-created for copies whose members were
   * all copied (moved by the first member's affine); partly copied text
   * becomes single-letter generators or plain objects.
   */
  rebuildTextCopies(
    project: Project,
    sources: readonly DesignObject[],
    copies: readonly DesignObject[],
    textCopies: Readonly<Record<string, TextCopy>>,
    colors: ReadonlyMap<string, string>,
    offset: Point,
  ): Project;
  /** The arc length, from the first point, of the point's nearest projection onto the closed polyline. */
  arcPositionOnClosedPath(line: readonly Point[], p: Point): number;

  // In-the-hoop.
  carryIthParams(before: DesignObject, after: DesignObject): DesignObject;
  /** References to objects that the edit removed leave the in-the-hoop records. */
  pruneDeletedIthReferences(before: Project, after: Project): Project;
  /** The project with its motif steps normalised (the project of the in-the-hoop check). */
  normalizeIth(project: Project): Project;
  /** Motif object id to the in-the-hoop object that owns it. */
  ithMotifOwners(project: Project): ReadonlyMap<string, string>;
  /** In-the-hoop references of copied objects pointed at the copies (dropped where the target was not copied). */
  remapIthReferences(params: StitchParams, ids: ReadonlyMap<string, string>): StitchParams;
  /** Motif steps naming an object that was split name its replacements instead. */
  expandIthReferences(project: Project, replacements: ReadonlyMap<string, readonly string[]>): Project;

  // Stitch engine.
  /** The object's stitches as the compile makes them; null when it cannot compute them here. */
  objectStitches(object: DesignObject): readonly Stitch[] | null;
  /** The key of the settings objectStitches computes under; stitches kept under another key are stale. */
  stitchSettingsKey(): string;
  /** Centre lines of rings at a raster resolution; null when the engine offers none. */
  centerLines(rings: Point[][], pixelsPerMm: number): { points: Point[]; meanWidthMm: number }[] | null;
  storeMotifPart(genId: string, part: number, path: Path, params: StitchParams, revision: string): void;
  clearMotifParts(genId: string): void;
}

const same = <T>(value: T) => value;

const neutral: DerivedRules = {
  reflowSymmetry: (_current, candidate) => candidate,
  syncGradientPartners: same,
  createSymmetryCopies: same,
  createJoinedSymmetry: same,
  updateSymmetryAxis: (project, axisId, partial) => {
    const axis = project.symmetryAxes?.[axisId];
    if (!axis || axis.locked) return project;
    return { ...project, symmetryAxes: { ...project.symmetryAxes, [axisId]: { ...axis, ...partial, id: axisId } } };
  },
  dissolveSymmetryLinks: same,
  removeSymmetryAxis: (project, axisId) => {
    const { [axisId]: _gone, ...axes } = project.symmetryAxes ?? {};
    const { symmetryAxes: _a, ...rest } = project;
    return Object.keys(axes).length > 0 ? { ...rest, symmetryAxes: axes } : rest;
  },
  dissolveSymmetryForSelection: same,
  replaceJoinedSource: same,
  similarityBetween: () => null,
  transformParams: same,
  shapeGeneratorObject: () => null,
  shapeGeneratorPath: () => null,
  buildTextObjects: () => null,
  layoutStitchText: () => null,
  subsetStitchFont: same,
  syncTextFromObjects: same,
  autoTextMode: () => null,
  textCharacters: () => null,
  stitchTextPose: () => undefined,
  closedPathBaseAnchor: (line) => line[0]!,
  arcPositionOnClosedPath: () => 0,
  // Without the lettering rules, copied letters become plain objects.
  rebuildTextCopies: (project, _sources, copies, textCopies) => {
    const copyIds = new Set(copies.map((c) => c.id));
    const loose = project.objects.map((o) => {
      if (!copyIds.has(o.id) || !o.genId || !(o.genId in textCopies)) return o;
      const { genId: _g, ...rest } = o;
      return rest;
    });
    return loose.some((o, i) => o !== project.objects[i]) ? { ...project, objects: loose } : project;
  },
  carryIthParams: (_before, after) => after,
  pruneDeletedIthReferences: (_before, after) => after,
  normalizeIth: same,
  ithMotifOwners: () => new Map(),
  remapIthReferences: same,
  expandIthReferences: same,
  objectStitches: () => null,
  stitchSettingsKey: () => '',
  centerLines: () => null,
  storeMotifPart: () => {},
  clearMotifParts: () => {},
};

let rules: DerivedRules = neutral;

/** Installs an area's rules over the current ones. */
export function installDerivedRules(partial: Partial<DerivedRules>): void {
  rules = { ...rules, ...partial };
}

/** Back to the neutral rules (for tests that installed some). */
export function resetDerivedRules(): void {
  rules = neutral;
}

export const derivedRules = (): DerivedRules => rules;
