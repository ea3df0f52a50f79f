// The design model: the one in-memory representation of an embroidery design
// that the stores, the editor, the engine and the document formats share.
//
// Every record is an immutable value. An edit builds new records along the
// changed path and keeps every other record by reference, because caches,
// job keys and the dirty test of a tab decide "changed" by identity, never by
// deep comparison. In development builds (and tests) records built here are
// frozen, so a mutation of a shared record fails at once.
//
// Units: lengths in millimetres (fields ending in Mm), angles in degrees
// (Deg), per cent (Pct). The design plane has x to the right and y downward;
// the hoop is centred on the origin.
//
//   const project = newProject(settings);           // "Neues Design", default palette and hoop
import type { Hoop } from './hoop';
import { PackedPath } from './packedPath';
import type { PaletteEntry } from './palette';
import type { StitchParams } from './params';
import type { Path, Point } from './path';

// Hoops, palette entries and paths have files of their own; they are part of
// the one model and read from here.
export { MOUNT_SIDES, hoopMountSide, isValidHoop, type Hoop, type MountSide } from './hoop';
export type { CatalogRef, PaletteEntry, ThreadIdentity } from './palette';
export type { Anchor, Path, Point, SubPath } from './path';

/** [a, b, c, d, e, f]: (x, y) maps to (a·x + c·y + e, b·x + d·y + f). */
export type Affine = readonly [number, number, number, number, number, number];

export interface BackgroundImage {
  readonly dataUrl: string;
  readonly xMm: number;
  readonly yMm: number;
  readonly widthMm: number;
  readonly heightMm: number;
  readonly opacity: number;
  readonly visible: boolean;
  readonly locked?: true;
  /** Absent when 0. */
  readonly rotationDeg?: number;
}

/** A hoop frame placed by hand: top-left corner, positive size, turned by 90° or not at all. */
export interface ManualHoop {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly rot?: 90;
}

export interface PositionCompensation {
  readonly enabled: boolean;
  readonly modelVersion: 1;
  readonly strengthPct: number;
  readonly rangeMm: number;
  readonly maxShiftMm: number;
}

export interface SymmetryAxis {
  readonly id: string;
  readonly name: string;
  readonly center: Point;
  readonly angleDeg: number;
  /** 1 to 12 mirror lines (and rotational copies). */
  readonly count: number;
  readonly visible: boolean;
  readonly locked: boolean;
}

export interface JoinedSymmetry {
  /** The working region: 0 ≤ sector < 2·count of the axis. */
  readonly sector: number;
  /** The axis count the sector refers to. */
  readonly axisCount: number;
  /** The source drawing, without symmetry and stitch placement; not itself in the object list. */
  readonly source: DesignObject;
  /** Present when the source is a shape: its outline replaces the source path. */
  readonly shape?: ShapeGenerator;
  /** Component key to object id, so that components keep their ids across rebuilds. */
  readonly componentIds: Readonly<Record<string, string>>;
}

export interface SymmetryLink {
  readonly id: string;
  readonly axisId: string;
  readonly sourceIds: readonly string[];
  readonly joined?: JoinedSymmetry;
}

export interface SymmetryRef {
  readonly linkId: string;
  readonly sourceId: string;
  /** 0 to 2·count − 1: the transform index. */
  readonly variant: number;
  readonly variants?: readonly number[];
  readonly componentKey?: string;
}

export type StitchCommand = 'stitch' | 'jump' | 'trim' | 'stop' | 'colorChange' | 'end';

export interface Stitch {
  readonly x: number;
  readonly y: number;
  readonly cmd: StitchCommand;
}

export interface GlyphThread {
  readonly id: string;
  readonly name: string;
  /** Six-digit hex. */
  readonly hex: string;
}

/** One character of a stitch font, in glyph millimetres. */
export interface StitchGlyph {
  readonly character: string;
  readonly stitches: readonly Stitch[];
  /** One more than the number of "colorChange" commands. */
  readonly threads: readonly GlyphThread[];
  readonly advanceMm: number;
  readonly baselineMm: number;
  readonly offsetXMm: number;
}

export interface StitchFont {
  readonly id: string;
  readonly contentVersion: string;
  readonly name: string;
  readonly family: string;
  readonly sizeLabel: string;
  readonly nominalHeightMm: number;
  readonly multicolor?: boolean;
  readonly capHeightMm?: number;
  readonly letterSpacingMm: number;
  readonly wordSpacingMm: number;
  readonly glyphs: Readonly<Record<string, StitchGlyph>>;
  readonly source: 'bx' | 'letters' | 'backup';
  readonly favorite?: true;
}

/** The font stitches a stitch-text glyph object is made of. */
export interface StitchSource {
  readonly fontId: string;
  readonly contentVersion: string;
  readonly glyph: StitchGlyph;
  /** One palette id per glyph thread. */
  readonly threadIds: readonly string[];
  readonly colorOrderGroup?: string;
  /** Index of the first of the three frame marker sub-paths. */
  readonly frameSubpath: number;
  readonly frame: readonly [Point, Point, Point];
}

/** Where a pattern generator placed a copy: motif part `part`, turned by `angle` radians, moved by (x, y). */
export interface PatternPose {
  readonly part: number;
  readonly angle: number;
  readonly x: number;
  readonly y: number;
  readonly rigid: boolean;
  readonly sourceAngleDeg?: number;
  readonly sourceRevision?: string;
}

export interface DesignObject {
  readonly id: string;
  readonly name: string;
  readonly colorId: string;
  readonly path: Path;
  readonly params: StitchParams;
  /** Parameters of modes the object had before, each under its own mode; absent when empty. */
  readonly paramsByMode?: Readonly<Partial<Record<StitchParams['mode'], StitchParams>>>;
  readonly visible: boolean;
  readonly locked: boolean;
  readonly groupId?: string;
  readonly genId?: string;
  readonly textCharacter?: string;
  readonly patternPose?: PatternPose;
  readonly stitchSource?: StitchSource;
  readonly stitchPlacement?: Affine;
  readonly symmetry?: SymmetryRef;
  readonly trimAfter?: 'trim' | 'jump';
  readonly stopAfter?: true;
  /** Kept in [0, 360). */
  readonly rotationDeg?: number;
  readonly registration?: true;
  readonly bastingFrame?: true;
  readonly startLocked?: true;
}

/** The box a shape is built in: top-left corner, width and height (mm). */
export interface ShapeBox {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

/** A parametric outline that owns exactly one object (see generators/shapes.ts). */
export interface ShapeGenerator {
  readonly kind: 'shape';
  /** One of the shape kinds; a stored file may name others, which have no outline. */
  readonly shape: string;
  readonly box: ShapeBox;
  /** Numeric shape parameters; missing ones take the kind's default. */
  readonly params: Readonly<Record<string, number>>;
  /** About the box centre; absent when 0. */
  readonly rotationDeg?: number;
  /** A further transform: a symmetry copy, or a shape moved rigidly as a whole. */
  readonly placement?: Affine;
  /** The outline runs the other way (files store it only when true). */
  readonly pathReversed?: boolean;
  /** The start anchor: in sub-path `sub`, the anchor nearest to `near`. */
  readonly pathStart?: { readonly sub: number; readonly near: Point };
  readonly colorId: string;
  /** In the generator's own frame, before the placement. */
  readonly stitch: StitchParams;
  readonly name: string;
}

export interface PatternPart {
  readonly path: Path;
  readonly colorId: string;
  readonly params: StitchParams;
  readonly shape?: ShapeGenerator;
}

export interface PatternGenerator {
  readonly kind: 'pattern';
  readonly motif: Path;
  readonly motifSizeMm: number;
  readonly count: number;
  readonly rotate: boolean;
  readonly cornerFill: boolean;
  readonly rotateFill?: true;
  readonly colorId: string;
  readonly params: StitchParams;
  readonly pathId?: string;
  readonly pathOffsetMm?: number;
  readonly pitchDeg?: number;
  readonly rotateStepDeg?: number;
  readonly radial?: { readonly pivot: Point; readonly baseSizeMm: number; readonly direction: 1 | -1 };
  readonly parts?: readonly PatternPart[];
}

/** The text generators' records belong to lettering; the model only names their kind. */
export interface TextGenerator {
  readonly kind: 'stitch-text' | 'text';
  readonly [field: string]: unknown;
}

export type Generator = ShapeGenerator | PatternGenerator | TextGenerator;

export interface Project {
  readonly designName: string;
  /** In stitch order. */
  readonly objects: readonly DesignObject[];
  readonly palette: readonly PaletteEntry[];
  /** At most 8 lower-case six-digit hex colours, most recent first; absent when empty. */
  readonly recentColors?: readonly string[];
  readonly hoop: Hoop;
  readonly image: BackgroundImage | null;
  readonly groupNames?: Readonly<Record<string, string>>;
  readonly generators?: Readonly<Record<string, Generator>>;
  readonly manualHoops?: readonly ManualHoop[];
  readonly multiHoopMode?: 'manual';
  /** Absent means {0, 0}; never stored as zero. */
  readonly multiHoopOffsetMm?: Point;
  readonly bundlePatches?: true;
  readonly patchTackStops?: 'once';
  readonly positionCompensation?: PositionCompensation;
  readonly symmetryAxes?: Readonly<Record<string, SymmetryAxis>>;
  readonly symmetryLinks?: Readonly<Record<string, SymmetryLink>>;
}

export const NEW_DESIGN_NAME = 'Neues Design';

/**
 * The design name as shown. The stored default stays "Neues Design", which
 * marks a design never named for the name question before a save, but it
 * reads in the interface language while it is unchanged.
 */
export const shownDesignName = (name: string, tr: (key: string) => string) => (name === NEW_DESIGN_NAME ? tr('app.newDesignName') : name);

const FREEZE = import.meta.env?.DEV ?? false;

/**
 * Freezes a new record and every record inside it in development builds, so
 * that mutating a value shared with the undo history or another tab fails
 * loudly; production builds skip the walk.
 */
export function devFreeze<T>(value: T): T {
  if (FREEZE) deepFreeze(value);
  return value;
}

function deepFreeze(value: unknown): void {
  if (typeof value !== 'object' || value === null || Object.isFrozen(value)) return;
  // Typed arrays cannot be frozen; a packed path's numbers are never changed.
  if (ArrayBuffer.isView(value)) return;
  Object.freeze(value);
  if (value instanceof PackedPath) return;
  // Walked in place, without a list of values per record: a stitch document
  // holds a record per stitch, and the lists made its freezing slow.
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) freezeInner(value[i]);
    return;
  }
  for (const key in value) if (Object.hasOwn(value, key)) freezeInner((value as Record<string, unknown>)[key]);
}

const freezeInner = (v: unknown) => typeof v === 'object' && v !== null && deepFreeze(v);

/** A fresh design: named "Neues Design", with a copy of the default palette and the default hoop. */
export function newProject(defaults: { readonly defaultPalette: readonly PaletteEntry[]; readonly defaultHoop: Hoop }): Project {
  return devFreeze({
    designName: NEW_DESIGN_NAME,
    objects: [],
    palette: defaults.defaultPalette.map((e) => ({ ...e })),
    hoop: { ...defaults.defaultHoop },
    image: null,
  });
}
