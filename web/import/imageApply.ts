// What the picture dialog's apply does, in each of its three ways: the
// picture as the project's half-transparent backdrop (no objects), the
// traced regions and lines as one new group in the project, or the same
// objects as live objects of the stitch file open for editing. The picture
// is centred on the origin and turned with the view; traced regions are
// post-processed (circles, fill angle) until a deadline, after which the
// rest keep the default fill.
//
//   await applyTrace(traced, { target: 'project', ... }, deps);
import { applyImageImport, type ImportDefaults, type TracedResult } from '../document/files/imports';
import type { BackgroundImage, DesignObject, PaletteEntry, Path, Project } from '../document/model';
import type { StitchParams } from '../document/model/params';
import type { PostProcessed } from '../engine/imports';
import type { TraceOutput } from './imageOptions';

/** Region post-processing stops being offered to regions after this long. */
export const POST_PROCESS_DEADLINE_MS = 12_000;

export interface PlacedSize {
  readonly widthMm: number;
  readonly heightMm: number;
  readonly viewQuarters: number;
}

/** The backdrop record of a picture of this size, centred on the origin and turned with the view. */
export function backdropImage(dataUrl: string, size: PlacedSize): BackgroundImage {
  const rotationDeg = (((size.viewQuarters % 4) + 4) % 4) * 90;
  return {
    dataUrl,
    xMm: -size.widthMm / 2,
    yMm: -size.heightMm / 2,
    widthMm: size.widthMm,
    heightMm: size.heightMm,
    ...(rotationDeg ? { rotationDeg } : {}),
    opacity: 0.5,
    visible: true,
  };
}

/** The traced result without the colours the user left out. */
export function withoutColors(traced: TracedResult, excluded: ReadonlySet<string>): TracedResult {
  if (excluded.size === 0) return traced;
  const kept = (hex: string) => !excluded.has(hex.toLowerCase());
  return {
    paletteHex: traced.paletteHex.filter(kept),
    regions: traced.regions.filter((r) => kept(r.colorHex)),
    ...(traced.lines ? { lines: traced.lines.filter((l) => kept(l.colorHex)) } : {}),
  };
}

export interface StitchDefaults {
  readonly fill: { readonly mode: string };
  readonly satin: { readonly mode: string };
  readonly running: { readonly mode: string };
}

/**
 * The region override of the image import: each region post-processed into
 * a circle fill, satin or running circle, or a fill with its own angle,
 * while the deadline holds.
 */
export function regionPostProcessing(
  postProcess: (path: Path) => PostProcessed,
  defaults: StitchDefaults,
  now: () => number = () => performance.now(),
  deadlineMs = POST_PROCESS_DEADLINE_MS,
): (path: Path) => { path: Path; params: StitchParams } | undefined {
  const end = now() + deadlineMs;
  return (path) => {
    if (now() > end) return undefined;
    const done = postProcess(path);
    const base = structuredClone(defaults[done.kind]) as Record<string, unknown>;
    if (done.kind === 'satin') Object.assign(base, { widthMm: done.widthMm, style: 'contour' });
    if (done.kind === 'fill' && done.fillAngleDeg !== undefined) base.angleDeg = done.fillAngleDeg;
    return { path: done.path, params: base as unknown as StitchParams };
  };
}

export interface TraceApplyOptions {
  readonly output: TraceOutput;
  readonly size: PlacedSize;
  readonly redworkGapMm: number;
  readonly lineName: string;
  readonly regionOverride: (path: Path) => { path: Path; params: StitchParams } | undefined;
}

/** The import options and placement both targets share. */
export function importArguments(options: TraceApplyOptions) {
  const placement = { xMm: -options.size.widthMm / 2, yMm: -options.size.heightMm / 2, viewQuarters: options.size.viewQuarters };
  return {
    placement,
    importOptions: {
      regionOverride: options.regionOverride,
      lineRoute: options.output === 'redwork' ? 'redwork' : 'contour',
      redworkGapMm: options.redworkGapMm,
      lineName: options.lineName,
    },
  };
}

/**
 * The objects a trace makes for a stitch file, by the project's rules: a
 * blank design takes them, so colours are "Color 1", "Color 2", … by first
 * use and objects "Area 1", … and the line name with its number.
 */
export function liveTraceItems(traced: TracedResult, options: TraceApplyOptions, defaults: ImportDefaults): { object: DesignObject; color: PaletteEntry }[] {
  const blank = { palette: [], objects: [] } as unknown as Project;
  const { placement, importOptions } = importArguments(options);
  const made = applyImageImport(blank, traced, placement, defaults, importOptions);
  if (!made) return [];
  const colors = new Map(made.project.palette.map((c) => [c.id, c]));
  return made.project.objects.map((object) => {
    const { groupId: _group, ...loose } = object;
    return { object: loose, color: colors.get(object.colorId)! };
  });
}
