// The picture dialog's settings and how they become the tracer's options:
// sliders map onto the tracer's ranges, the output picks the tracer, and
// the working size follows from the chosen resolution.
//
//   const options = traceOptions(settings, { workingWidthPx: 1200, targetWidthMm: 100 });
import type { TraceOptions } from '../engine/imports';

export type TraceOutput = 'regions' | 'lines' | 'redwork';

export interface ImageSettings {
  readonly output: TraceOutput;
  readonly colorCount: number;
  /** Lines: "auto" or a count of 1 to 16. */
  readonly lineColorCount: number | 'auto';
  readonly colorTolerance: number;
  readonly minRegionAreaMm2: number;
  readonly simplifyTolMm: number;
  /** The sliders, 0 to 100. */
  readonly smoothingSlider: number;
  readonly lineCleanupSlider: number;
  readonly closeStrokesSlider: number;
  readonly lineArtBiasSlider: number;
  readonly lineArt: boolean;
  readonly circles: boolean;
  readonly autoAngle: boolean;
  readonly redworkGapMm: number;
}

export const DEFAULT_IMAGE_SETTINGS: ImageSettings = {
  output: 'regions',
  colorCount: 6,
  lineColorCount: 'auto',
  colorTolerance: 10,
  minRegionAreaMm2: 1,
  simplifyTolMm: 0.1,
  smoothingSlider: 50,
  lineCleanupSlider: 0,
  closeStrokesSlider: 0,
  lineArtBiasSlider: 50,
  lineArt: false,
  circles: false,
  autoAngle: true,
  redworkGapMm: 0,
};

/** Working copies never exceed this longest side; after a memory failure the reduced level is offered. */
export const WORKING_LIMIT_PX = 2400;
export const REDUCED_LIMIT_PX = 1200;
/** The copy the line-art detector looks at. */
export const DETECTION_SIDE_PX = 600;

/** The ranges of the dialog's number fields. */
export const RANGES = {
  regionColors: { min: 2, max: 16, step: 1 },
  lineColors: { min: 1, max: 16, step: 1 },
  colorTolerance: { min: 0, max: 100, step: 1 },
  minRegionAreaMm2: { min: 0, max: 50, step: 0.5 },
  simplifyRegions: { min: 0.01, max: 2, step: 0.05 },
  simplifyLines: { min: 0.01, max: 0.1, step: 0.05 },
  slider: { min: 0, max: 100, step: 1 },
  targetMm: { min: 10, max: 500, step: 10 },
} as const;

const clamp = (v: number, r: { readonly min: number; readonly max: number }) => Math.min(r.max, Math.max(r.min, v));

export const tracesLines = (output: TraceOutput) => output !== 'regions';

/** The tracer's options for the settings at a working width of `workingWidthPx` for `targetWidthMm`. */
export function traceOptions(s: ImageSettings, size: { readonly workingWidthPx: number; readonly targetWidthMm: number }): TraceOptions {
  const lines = tracesLines(s.output);
  return {
    pxPerMm: size.workingWidthPx / size.targetWidthMm,
    colorCount: clamp(s.colorCount, lines ? RANGES.lineColors : RANGES.regionColors),
    lineColorCount: s.lineColorCount === 'auto' ? 'auto' : clamp(s.lineColorCount, RANGES.lineColors),
    colorTolerance: clamp(s.colorTolerance, RANGES.colorTolerance),
    minRegionAreaMm2: clamp(s.minRegionAreaMm2, RANGES.minRegionAreaMm2),
    simplifyTolMm: clamp(s.simplifyTolMm, lines ? RANGES.simplifyLines : RANGES.simplifyRegions),
    smoothing: (clamp(s.smoothingSlider, RANGES.slider) * 0.3) / 100,
    lineCleanup: lines ? clamp(s.lineCleanupSlider, RANGES.slider) / 100 : 0,
    closeStrokes: lines || s.closeStrokesSlider <= 0 ? 0 : Math.max(1, Math.round((clamp(s.closeStrokesSlider, RANGES.slider) / 100) * 4)),
    lineArt: !lines && s.lineArt,
    lineArtBias: Math.round(((clamp(s.lineArtBiasSlider, RANGES.slider) - 50) / 50) * 80),
  };
}

/** The settings once the detector has looked: line art opens as redwork (simplification at most 0.1 mm, no stroke closing), anything else as regions. */
export function afterDetection(s: ImageSettings, lineArt: boolean): ImageSettings {
  if (!lineArt) return { ...s, output: 'regions' };
  return { ...s, output: 'redwork', simplifyTolMm: Math.min(s.simplifyTolMm, 0.1), closeStrokesSlider: 0 };
}

/** The scale of the working copy: the chosen resolution over the picture's longest side, never above 1. */
export const workingScale = (resolutionPx: number, width: number, height: number) => Math.min(1, resolutionPx / Math.max(width, height));

/** After a memory failure the reduced resolution is offered when the working copy was larger than it. */
export const offersReducedResolution = (width: number, height: number, scale: number) => Math.max(width, height) * scale > REDUCED_LIMIT_PX;

/** The memory an analysis is expected to need, in MiB. */
export const estimatedMiB = (width: number, height: number, scale: number) => (width * height * scale * scale * 40) / (1024 * 1024) + 96;

/** The page heap's figures, where the webview reports them. */
export interface HeapFigures {
  readonly jsHeapSizeLimit: number;
  readonly usedJSHeapSize: number;
}

/** The smaller of the system's available memory and the heap's room, in MiB; null when neither is known. */
export function memoryHeadroomMiB(systemMiB: number | null, heap: HeapFigures | undefined): number | null {
  const heapMiB = heap ? (heap.jsHeapSizeLimit - heap.usedJSHeapSize) / (1024 * 1024) : null;
  if (systemMiB === null) return heapMiB;
  return heapMiB === null ? systemMiB : Math.min(systemMiB, heapMiB);
}

/** Refuses an analysis whose estimate exceeds a known headroom with "image-memory-limit", before anything is decoded. */
export function checkMemory(width: number, height: number, scale: number, headroomMiB: number | null): void {
  if (headroomMiB !== null && headroomMiB < estimatedMiB(width, height, scale)) throw new Error('image-memory-limit');
}

/** The target size: the shorter side of the hoop as seen on screen, on the axis it lies along. */
export function initialTarget(hoop: { readonly widthMm: number; readonly heightMm: number }, quarterTurns: number): { axis: 'width' | 'height'; mm: number } {
  const turned = Math.abs(quarterTurns) % 2 === 1;
  const w = turned ? hoop.heightMm : hoop.widthMm;
  const h = turned ? hoop.widthMm : hoop.heightMm;
  const mm = clamp(Math.min(w, h), RANGES.targetMm);
  return w <= h ? { axis: 'width', mm } : { axis: 'height', mm };
}

/** Width and height in millimetres for a target on one axis, the other following the picture's aspect. */
export function targetSize(target: { readonly axis: 'width' | 'height'; readonly mm: number }, width: number, height: number) {
  return target.axis === 'width'
    ? { widthMm: target.mm, heightMm: (target.mm * height) / width }
    : { widthMm: (target.mm * width) / height, heightMm: target.mm };
}
