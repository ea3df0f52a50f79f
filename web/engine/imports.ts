// The engine's drawing importers and picture tracers under their own names:
// SVG and DXF text to shapes with colours and keyed warnings, the size of a
// picture read from its header, colour regions, centre lines, the line-art
// verdict and the post-processing of one traced region. Each takes the
// engine copy it runs on (the page's or a worker's), since tracing runs in a
// worker of its own.
//
//   const drawing = importSvg(engine, text);       // throws EngineError("svg.invalid", ...)
//   const { regions } = unpackRegions(traceRegions(engine, picture, options));
import type { Path } from '../document/model';
import { packPath } from '../document/model/packedPath';
import type { EngineModule } from './engine';
import { unpackPath, unpackPaths } from './geometry';
import { unwrap } from './reply';
import type { ImportedDrawing, ImportedKind, PackedLines, PackedRegions } from './bindingTypes';

export type { ImportedDrawing, ImportedKind, ImportedShape, ImportWarning, PackedLines, PackedRegions } from './bindingTypes';

/** RGBA pixels, four bytes a pixel, row by row. */
export interface Picture {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8Array;
}

/** The tracer's options as the dialog maps them (engine/trace/trace_input.h). */
export interface TraceOptions {
  readonly pxPerMm: number;
  readonly colorCount: number;
  readonly lineColorCount: number | 'auto';
  readonly colorTolerance: number;
  readonly minRegionAreaMm2: number;
  readonly simplifyTolMm: number;
  readonly smoothing: number;
  readonly lineCleanup: number;
  readonly closeStrokes: number;
  readonly lineArt: boolean;
  readonly lineArtBias: number;
}

export interface TracedRegion {
  readonly colorHex: string;
  readonly areaMm2: number;
  readonly path: Path;
}

export interface TracedRegions {
  readonly paletteHex: readonly string[];
  readonly regions: readonly TracedRegion[];
}

export interface PostProcessed {
  readonly kind: ImportedKind;
  readonly widthMm?: number;
  readonly fillAngleDeg?: number;
  readonly path: Path;
}

/** The binding functions this module calls. */
export type ImportEngine = Pick<
  EngineModule,
  'importSvg' | 'importDxf' | 'readImageDimensions' | 'traceRegions' | 'traceCenterlines' | 'detectLineArt' | 'postProcessRegion'
>;

export const importSvg = (engine: ImportEngine, text: string): ImportedDrawing => unwrap(engine.importSvg(text));
export const importDxf = (engine: ImportEngine, text: string): ImportedDrawing => unwrap(engine.importDxf(text));

/** Width and height as the picture stands upright (EXIF orientations 5 to 8 swap them). */
export const readImageDimensions = (engine: ImportEngine, bytes: Uint8Array) => unwrap(engine.readImageDimensions(bytes));

export const traceRegions = (engine: ImportEngine, picture: Picture, options: TraceOptions): PackedRegions =>
  unwrap(engine.traceRegions(picture.width, picture.height, picture.data, JSON.stringify(options)));

/** The regions of packed traced regions, each one path with its colour and area. */
export function unpackRegions(packed: PackedRegions): TracedRegions {
  const { paths, colors, areas, meta } = packed;
  const regions = unpackPaths(paths).map((path, i) => ({ colorHex: meta.paletteHex[colors[i]!] ?? '#000000', areaMm2: areas[i]!, path }));
  return { paletteHex: meta.paletteHex, regions };
}

export const traceCenterlines = (engine: ImportEngine, picture: Picture, options: TraceOptions): PackedLines =>
  unwrap(engine.traceCenterlines(picture.width, picture.height, picture.data, JSON.stringify(options)));

export const detectLineArt = (engine: ImportEngine, picture: Picture): boolean => engine.detectLineArt(picture.width, picture.height, picture.data);

/** A traced region as a circle, ring or fill with its angle, as the options ask. */
export function postProcessRegion(engine: ImportEngine, path: Path, options: { circles: boolean; autoAngle: boolean }): PostProcessed {
  const done = unwrap(engine.postProcessRegion(packPath(path), options.circles, options.autoAngle));
  return { ...done, path: unpackPath(done.path) };
}

/** The lines of packed centre lines, each one path with its colour. */
export function unpackLines(packed: PackedLines): { path: Path; colorHex: string }[] {
  const { coords, flags, subpathStarts, closed, lineStarts, colors, meta } = packed;
  const point = (i: number) => ({ x: coords[i]!, y: coords[i + 1]! });
  const subpath = (s: number) => {
    const anchors = [];
    for (let a = subpathStarts[s]!; a < subpathStarts[s + 1]!; a++) {
      const f = flags[a]!;
      anchors.push({ p: point(a * 6), hIn: f & 1 ? point(a * 6 + 2) : null, hOut: f & 2 ? point(a * 6 + 4) : null, smooth: (f & 4) !== 0 });
    }
    return { closed: closed[s] === 1, anchors };
  };
  const lines = [];
  for (let l = 0; l + 1 < lineStarts.length; l++) {
    const subpaths = [];
    for (let s = lineStarts[l]!; s < lineStarts[l + 1]!; s++) subpaths.push(subpath(s));
    lines.push({ path: { subpaths }, colorHex: meta.paletteHex[colors[l]!] ?? '#000000' });
  }
  return lines;
}
