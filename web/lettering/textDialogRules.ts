// The text dialog's rules, apart from its view: what it edits, the values it
// opens with, the defaults it remembers for the run, the fonts it tries
// first, the font groups it lists, and the text generator record or change it
// inserts.
//
//   const target = editTarget(project, selection);
//   const mode = textGen?.stitchMode ?? modeOfObject(firstMember) ?? fontStitchMode(fontName) ?? 'auto';
import type { DesignObject, Generator, Project, StitchFont } from '../document/model';
import type { StitchTextGenerator, TextGenerator } from '../document/text/textGenerators';
import type { StitchMode } from './outlineLayout';

export interface EditTarget {
  readonly genId: string;
  readonly generator: Generator & { readonly kind: 'text' | 'stitch-text' };
}

/** The text or stitch text the selection belongs to, when all of it belongs to exactly one. */
export function editTarget(project: Project, selection: readonly string[]): EditTarget | null {
  const chosen = new Set(selection);
  const genIds = new Set(project.objects.filter((o) => chosen.has(o.id)).map((o) => o.genId));
  if (genIds.size !== 1) return null;
  const [genId] = genIds;
  const found = genId ? project.generators?.[genId] : undefined;
  if (!genId || !found || (found.kind !== 'text' && found.kind !== 'stitch-text')) return null;
  return { genId, generator: found as EditTarget['generator'] };
}

export interface DialogDefaults {
  readonly text: string;
  readonly heightMm: number;
  readonly letterSpacingMm: number;
  readonly fontName: string;
  readonly glyphAliases: TextGenerator['glyphAliases'];
}

let defaults: DialogDefaults = { text: '', heightMm: 20, letterSpacingMm: 0, fontName: '', glyphAliases: {} };

/** The values the dialog remembers for the application run. */
export const rememberedDefaults = (): DialogDefaults => defaults;
export const rememberDefaults = (next: DialogDefaults) => {
  defaults = next;
};

/** The font value of the picker for a stitch font. */
export const stitchFontValue = (id: string) => `stitch:${id}`;
export const stitchFontId = (value: string) => (value.startsWith('stitch:') ? value.slice('stitch:'.length) : null);

/** The stitch mode a letter's parameters show: fill, satin along the outline, else satin along the centre line. */
export function modeOfObject(object: Pick<DesignObject, 'params'> | undefined): StitchMode | null {
  if (!object) return null;
  if (object.params.mode === 'fill') return 'fill';
  if (object.params.mode === 'satin') return object.params.style === 'contour' ? 'satin-contour' : 'satin-centerline';
  return null;
}

/** The fonts tried, in order, when the dialog opens with none chosen: the remembered one, the usual defaults, then those of this platform. */
export const PREFERRED_FONTS: readonly string[] = ['Arial', 'Segoe UI', 'Helvetica', 'Helvetica Neue', 'Liberation Sans', 'DejaVu Sans'];

export interface FontGroups<L, S> {
  readonly favorites: readonly string[];
  readonly loaded: readonly L[];
  readonly system: readonly S[];
  readonly remembered: string | null;
  /** Favourite names that match no font. */
  readonly unavailableFavorites: readonly string[];
}

const squeezed = (s: string) => s.toLowerCase().replace(/[\s_-]+/g, '');

/**
 * The dialog's four font groups under a filter (compared without case, white
 * space, "_" or "-" against name and family): favourites among every font
 * known, loaded fonts that are neither system candidates nor favourites,
 * system candidates that are not favourites, and the current name when it is
 * none of these (shown as unavailable).
 */
export function groupFonts<L extends { name: string }, S extends { fullName: string; family: string }>(
  loaded: readonly L[],
  system: readonly S[],
  current: string,
  query: string,
  favorites: ReadonlySet<string>,
): FontGroups<L, S> {
  const q = squeezed(query);
  const matches = (...names: string[]) => q === '' || names.some((n) => squeezed(n).includes(q));
  const systemNames = new Set(system.map((s) => s.fullName));
  const loadedNames = new Set(loaded.map((l) => l.name));
  const favoriteList = [...favorites].filter((n) => matches(n));
  const known = (n: string) => loadedNames.has(n) || systemNames.has(n);
  return {
    favorites: favoriteList.filter(known),
    unavailableFavorites: favoriteList.filter((n) => !known(n)),
    loaded: loaded.filter((l) => !systemNames.has(l.name) && !favorites.has(l.name) && matches(l.name)),
    system: system.filter((s) => !favorites.has(s.fullName) && matches(s.fullName, s.family)),
    remembered: current && !known(current) && !current.startsWith('stitch:') && matches(current) ? current : null,
  };
}

const WEIGHTS: readonly [RegExp, number][] = [
  [/\b(black|heavy)\b/i, 900],
  [/\b(bold|semibold|demibold)\b/i, 700],
  [/\bmedium\b/i, 500],
  [/\blight\b/i, 300],
  [/\bthin\b/i, 200],
];

/** CSS weight and style read from a font's name, for a text field without the font's own face. */
export function styleFromName(name: string): { weight: number; italic: boolean } {
  let weight = 400;
  for (const [pattern, w] of WEIGHTS)
    if (pattern.test(name)) {
      weight = w;
      break;
    }
  return { weight, italic: /\b(italic|oblique|kursiv)\b/i.test(name) };
}

export interface OutlineDraft {
  readonly text: string;
  readonly fontName: string;
  readonly heightMm: number;
  readonly letterSpacingMm: number;
  readonly glyphAliases: NonNullable<TextGenerator['glyphAliases']>;
  readonly stitchMode: StitchMode;
  /** The user changed the mode in this dialog. */
  readonly modeChanged: boolean;
}

/** The change an edit applies to an outline text: its fields, and the mode when the text had one, was a stitch text or the user changed it. */
export function outlineEdit(target: EditTarget, draft: OutlineDraft): Record<string, unknown> {
  const withMode = (target.generator as { stitchMode?: unknown }).stitchMode !== undefined || target.generator.kind === 'stitch-text' || draft.modeChanged;
  return {
    kind: 'text',
    text: draft.text,
    fontName: draft.fontName,
    heightMm: draft.heightMm,
    letterSpacingMm: draft.letterSpacingMm,
    glyphAliases: draft.glyphAliases,
    ...(withMode && { stitchMode: draft.stitchMode }),
  };
}

/** The turn of a new text: the view's quarter turns in degrees. */
const viewRotationDeg = (quarterTurns: number) => (((quarterTurns % 4) + 4) % 4) * 90;

/** The text being edited, of either kind. */
export type EditedText = TextGenerator | StitchTextGenerator;

const POSE_FIELDS = ['mirrorX', 'mirrorY', 'pathId', 'align', 'baselineOffsetMm', 'pathAnchor'] as const;

/** The edited text's mirroring and guide (path, alignment, offset, start), for a preview of the text it becomes. */
export function keptPose(edited: EditedText | null): Partial<Pick<StitchTextGenerator, (typeof POSE_FIELDS)[number]>> {
  if (!edited) return {};
  return Object.fromEntries(POSE_FIELDS.filter((k) => edited[k] !== undefined).map((k) => [k, edited[k]]));
}

export interface StitchDraft {
  readonly text: string;
  /** The font trimmed to the text. */
  readonly font: StitchFont;
  readonly letterSpacingMm: number;
  /** Colour swatches are shown: the letters' colour parts may be reordered. */
  readonly multicolor: boolean;
}

/**
 * The stitch-text record to create, or the change to make to the edited
 * text: the edited text's colour (else the current one; null without any)
 * and its thread colours while the font stays. An edit keeps the text's
 * place, turn, mirroring and guide as the store holds them (an outline
 * text's brought up to date with its moved letters first); a new text
 * stands at the origin, turned with the view.
 */
export function stitchTextRecord(
  edited: EditedText | null,
  draft: StitchDraft,
  currentColorId: string | null,
  viewQuarterTurns: number,
): Record<string, unknown> | null {
  const colorId = edited?.colorId ?? currentColorId;
  if (!colorId) return null;
  const record = {
    kind: 'stitch-text',
    text: draft.text,
    font: draft.font,
    letterSpacingMm: draft.letterSpacingMm,
    colorId,
    ...(draft.multicolor && { colorOrder: 'safe' }),
  };
  if (!edited) return { ...record, origin: { x: 0, y: 0 }, rotationDeg: viewRotationDeg(viewQuarterTurns) };
  const sameFont = edited.kind === 'stitch-text' && edited.font.id === draft.font.id && edited.threadColorIds;
  return { ...record, ...(sameFont && { threadColorIds: edited.threadColorIds }) };
}

/** A new outline text at the view's origin, turned with the view. */
export function newOutlineGenerator(draft: OutlineDraft, colorId: string, viewQuarterTurns: number): TextGenerator {
  return {
    kind: 'text',
    text: draft.text,
    fontName: draft.fontName,
    glyphAliases: draft.glyphAliases,
    heightMm: draft.heightMm,
    letterSpacingMm: draft.letterSpacingMm,
    stitchMode: draft.stitchMode,
    colorId,
    origin: { x: 0, y: 0 },
    rotationDeg: viewRotationDeg(viewQuarterTurns),
  };
}

/** The palette entry new objects take: the drawing colour when it still exists, else the first selected object's, else the first entry; null without a palette. */
export function colorForNewObjects(project: Project, selection: readonly string[], drawingColorId: string | null): string | null {
  if (drawingColorId && project.palette.some((p) => p.id === drawingColorId)) return drawingColorId;
  const chosen = new Set(selection);
  const first = project.objects.find((o) => chosen.has(o.id));
  return first?.colorId ?? project.palette[0]?.id ?? null;
}
