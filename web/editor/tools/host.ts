// What a canvas tool may touch: the project store (every commit goes through
// its actions, one undo step per gesture), the view state, the settings and
// the overlay, the transient picture of the gesture in progress (band,
// guides, previews, drafts) that the canvas editor draws over the stage.
import { writable, type Readable } from 'svelte/store';
import type { Affine, BackgroundImage, DesignObject, ManualHoop, Path, Point } from '../../document/model';
import type { Bounds } from '../../document/paths/paths';
import type { IthParams } from '../../document/model/params';
import type { ProjectStore } from '../../stores/project/projectStore';
import type { Settings } from '../../stores/settings/defaults';
import type { SymmetryAxis } from '../../document/model';
import type { SymmetryView, ViewStateValue } from '../view/viewState';
import type { Measurement } from './measure/measurement';
import type { KeptStroke } from './freehand/keptStroke';

/** A guide line in design millimetres. */
export interface Guide {
  readonly a: Point;
  readonly b: Point;
}

/** An equal-spacing mark: the gap from a to b, labelled with its width in millimetres. */
export interface SpacingMark extends Guide {
  readonly gapMm: number;
}

export interface PenDraftView {
  readonly path: Path;
  /** The rubber band from the last anchor to the pointer. */
  readonly rubber: readonly [Point, Point] | null;
}

export interface OverlayValue {
  readonly band: Bounds | null;
  /** The selection's live transform while a move, scale or rotate runs; `copy` keeps the originals in place. */
  readonly motion: { readonly ids: readonly string[]; readonly matrix: Affine; readonly copy: boolean } | null;
  readonly guides: readonly Guide[];
  readonly spacing: readonly SpacingMark[];
  /** The outline of the object being drawn. */
  readonly draft: Path | null;
  readonly pen: PenDraftView | null;
  /** The node tool's selected anchors (node keys, joined ones included), the paths its drag is changing and a joined link's source being dragged. */
  readonly nodes: {
    readonly selected: readonly string[];
    readonly edited: readonly { readonly id: string; readonly path: Path }[];
    readonly joinedDraft?: { readonly linkId: string; readonly variant: number; readonly path: Path } | null;
  } | null;
  /** The measure tool's measurement. */
  readonly measure: Measurement | null;
  /** The knife's stroke (or straight line) in progress. */
  readonly knife: readonly Point[] | null;
  /** A tooltip by the pointer: a translation key with its values, or a plain text (numbers). */
  /** A hint at a point: a translation key with its values (after the translated `prefixes`), or a text. */
  readonly hint: {
    readonly key?: string;
    readonly values?: Readonly<Record<string, string | number>>;
    readonly prefixes?: readonly string[];
    readonly text?: string;
    readonly at: Point;
  } | null;
  /** The snap target a dragged point or axis centre sits on, ringed. */
  readonly snapRing: Point | null;
  /** Live stitches of the stroke being drawn, as lines of needle points. */
  readonly stitches: readonly (readonly Point[])[] | null;
  /** The background image as a move, scale or rotation would leave it. */
  readonly image: BackgroundImage | null;
  /** An in-the-hoop object's parameters while one of its openings is dragged. */
  readonly ith: { readonly id: string; readonly params: IthParams } | null;
  /** A hand-placed multi-hoop frame while it is dragged. */
  readonly hoopFrame: { readonly index: number; readonly frame: ManualHoop } | null;
  /** The multi-hoop grid's shift while a seam is dragged, and the registration marks that ride along. */
  readonly hoopGrid: { readonly shift: Point; readonly marks: readonly string[] } | null;
}

export const EMPTY_OVERLAY: OverlayValue = Object.freeze({
  band: null,
  motion: null,
  guides: [],
  spacing: [],
  draft: null,
  pen: null,
  nodes: null,
  measure: null,
  knife: null,
  hint: null,
  snapRing: null,
  stitches: null,
  image: null,
  ith: null,
  hoopFrame: null,
  hoopGrid: null,
});

export interface Overlay extends Readable<OverlayValue> {
  patch(p: Partial<OverlayValue>): void;
  clear(): void;
  get(): OverlayValue;
}

export function createOverlay(): Overlay {
  let value = EMPTY_OVERLAY;
  const store = writable(value);
  return {
    subscribe: store.subscribe,
    patch(p) {
      value = { ...value, ...p };
      store.set(value);
    },
    clear() {
      if (value === EMPTY_OVERLAY) return;
      value = EMPTY_OVERLAY;
      store.set(value);
    },
    get: () => value,
  };
}

export interface EditorHost {
  readonly store: ProjectStore;
  view(): ViewStateValue;
  settings(): Settings;
  readonly overlay: Overlay;
  /** A translated text (names of new objects). */
  translate(key: string): string;
  /** The freehand colour (the eyedropper sets it). */
  setFreehandColor(colorId: string): void;
  /** Reported while a drawing preview, draft or stroke exists. */
  setBusy(on: boolean): void;
  /** Changes a tab's symmetry view (selected axis, drawing mode). */
  setSymmetry(tabId: string, p: Partial<SymmetryView>): void;
  /** The axis being dragged, drawn in place of the stored one; null ends it. */
  setAxisDraft(axis: SymmetryAxis | null): void;
  /** The engine's stitches of one object, as lines between jumps; absent where no engine computes them. */
  bake?(object: DesignObject): Promise<readonly (readonly Point[])[]>;
  /** Shows a released stroke's stitches until the canvas draws its object's own; absent where nothing draws them. */
  keepStroke?(stroke: KeptStroke): void;
}

/** Shows a hint at a point for `ms`, unless another hint replaced it meanwhile. */
export function flashHint(host: EditorHost, hint: NonNullable<OverlayValue['hint']>, ms: number): void {
  host.overlay.patch({ hint });
  setTimeout(() => {
    if (host.overlay.get().hint === hint) host.overlay.patch({ hint: null });
  }, ms);
}

/** Stage pixels as design millimetres at the current zoom. */
export const pxToMm = (host: EditorHost, px: number) => px / host.view().viewport.scale;
