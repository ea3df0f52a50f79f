// What the redwork dialog computes and does: the selected lines grouped by
// colour, the default stitch length, the preview runs (each change aborts the
// one before), the preview's picture geometry and apply, which merges the
// lines into redwork only while the document is still the one the dialog
// was opened for.
//
//   const groups = redworkGroups(request.objects, request.palette);
//   const preview = createRedworkPreview();
//   preview.update(groups, 0.2);              // the route preview of each colour
//   applyRedwork(request, { gapMm: 0.2, stitchLenMm: 2 }, targets, translate);
import { writable, type Readable } from 'svelte/store';
import type { DesignObject, PaletteEntry, Path } from '../../document/model';
import type { RunningParams } from '../../document/model/params';
import { errorMessage } from '../../engine/calculationText';
import { previewRedwork, type RedworkPreview } from '../../stores/compute/redworkRequests';

export interface RedworkRequest {
  readonly target: 'project' | 'stitch';
  /** The project or stitch document the dialog was opened for. */
  readonly document: object;
  readonly ids: readonly string[];
  readonly objects: readonly DesignObject[];
  readonly palette: readonly PaletteEntry[];
}

export interface RedworkGroup {
  readonly colorId: string;
  readonly hex: string;
  /** The paths of the colour's lines as one path. */
  readonly path: Path;
}

export interface RedworkOptions {
  readonly gapMm: number;
  readonly stitchLenMm: number;
}

export const GAP_RANGE = { min: 0, max: 1, step: 0.05, initial: 0 } as const;
export const STITCH_LENGTH_RANGE = { min: 1, max: 5, step: 0.1 } as const;

const FALLBACK_HEX = '#888888';

/** The sources by colour, in the order each colour first appears. */
export function redworkGroups(objects: readonly DesignObject[], palette: readonly PaletteEntry[]): RedworkGroup[] {
  const groups = new Map<string, DesignObject[]>();
  for (const o of objects) groups.set(o.colorId, [...(groups.get(o.colorId) ?? []), o]);
  return [...groups].map(([colorId, members]) => ({
    colorId,
    hex: palette.find((p) => p.id === colorId)?.hex ?? FALLBACK_HEX,
    path: { subpaths: members.flatMap((o) => o.path.subpaths) },
  }));
}

/** The first source's running stitch length, else the running default; within the field's range. */
export function defaultStitchLength(objects: readonly DesignObject[], runningDefault: number): number {
  const first = objects[0]?.params;
  const length = first?.mode === 'running' ? (first as RunningParams).stitchLenMm : runningDefault;
  return Math.min(STITCH_LENGTH_RANGE.max, Math.max(STITCH_LENGTH_RANGE.min, Number.isFinite(length) ? length : runningDefault));
}

export interface PreviewState {
  readonly busy: boolean;
  readonly routes: readonly RedworkPreview[] | null;
  /** The failure's text, for "redwork.failed". */
  readonly error: string | null;
}

type PreviewRunner = (paths: readonly Path[], gapMm: number, signal: AbortSignal) => Promise<RedworkPreview[]>;

/** The preview runs: a new update aborts the running one, whose answer is then dropped. */
export function createRedworkPreview(
  run: PreviewRunner = previewRedwork,
): Readable<PreviewState> & { update(groups: readonly RedworkGroup[], gapMm: number): Promise<void>; stop(): void } {
  const store = writable<PreviewState>({ busy: false, routes: null, error: null });
  let running: AbortController | null = null;
  return {
    subscribe: store.subscribe,
    async update(groups, gapMm) {
      running?.abort();
      const controller = (running = new AbortController());
      store.set({ busy: true, routes: null, error: null });
      try {
        const routes = await run(
          groups.map((g) => g.path),
          gapMm,
          controller.signal,
        );
        if (running === controller) store.set({ busy: false, routes, error: null });
      } catch (error) {
        if (running === controller) store.set({ busy: false, routes: null, error: errorMessage(error) });
      }
    },
    stop() {
      running?.abort();
      running = null;
    },
  };
}

/** The store the redwork is created in, for each kind of document. */
export interface RedworkTarget {
  /** The document now open where the dialog was opened. */
  current(): object | null;
  /** The project store answers at once; the stitch-file store after its worker bake. */
  createRedwork(ids: readonly string[], options: { name: string; gapMm: number; stitchLenMm: number }): boolean | Promise<boolean>;
}

export type RedworkApplied = 'ok' | 'stale' | 'refused';

/**
 * Creates the redwork, unless the document changed since the dialog opened
 * or while the redwork was being computed ("stale"). A computation failure
 * is thrown.
 */
export async function applyRedwork(request: RedworkRequest, options: RedworkOptions, target: RedworkTarget | null, name: string): Promise<RedworkApplied> {
  if (!target || target.current() !== request.document) return 'stale';
  if (await target.createRedwork(request.ids, { ...options, name })) return 'ok';
  return target.current() !== request.document ? 'stale' : 'refused';
}

/** Whether a thread colour is too light for a white background. */
export const needsDarkBackground = (hex: string) => luminance(hex) > 0.85;

/** Whether the line needs a contrasting underlay on the background. */
export const needsUnderlay = (hex: string, dark: boolean) => (dark ? luminance(hex) < 0.2 : luminance(hex) > 0.8);

function luminance(hex: string): number {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex);
  if (!m) return 0.5;
  const v = parseInt(m[1]!, 16);
  return (0.299 * ((v >> 16) & 255) + 0.587 * ((v >> 8) & 255) + 0.114 * (v & 255)) / 255;
}

/** The picture's view box: the bounds plus 4 % of the larger side (at least 1 mm) all round. */
export function previewViewBox(bounds: { minX: number; minY: number; maxX: number; maxY: number }): { x: number; y: number; w: number; h: number } {
  const w = Math.max(0, bounds.maxX - bounds.minX);
  const h = Math.max(0, bounds.maxY - bounds.minY);
  const margin = Math.max(1, 0.04 * Math.max(w, h));
  return { x: bounds.minX - margin, y: bounds.minY - margin, w: w + 2 * margin, h: h + 2 * margin };
}
