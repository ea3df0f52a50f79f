// Loading the engine's WebAssembly build.
//
// The module is compiled once (compileEngineModule) and every copy of the
// engine, on the main thread or in a worker, is instantiated from that one
// compiled module, so restarting a cancelled worker costs no compile.
import createEngine from '$engine-build/tessaline-engine.mjs';
import wasmUrl from '$engine-build/tessaline-engine.wasm?url';
import type * as B from './bindingTypes';
import type { EngineReply } from './reply';

/** The functions the engine's binding exports, under their C++ names. */
/** The widest column of the two edges a satin outline is sewn between (0: it is no band), and whether its edges are unclear. */
export interface SatinBand {
  readonly widestMm: number;
  readonly ambiguous: boolean;
}

export interface EngineModule {
  engineVersion(): string;
  /** The codes an error reply may carry, one per line (engine/error_codes.h). */
  engineErrorCodes(): string;
  evaluateParityCase(line: string): string;
  numberToText(value: number): string;
  jsRound(value: number): number;
  flattenPath(path: Float64Array, tolerance: number): EngineReply<B.BindingPolylines>;
  flattenSubpaths(path: Float64Array, tolerance: number): EngineReply<B.BindingSubpaths>;
  pathBounds(path: Float64Array, tolerance: number): EngineReply<B.BindingBounds>;
  pathToRings(path: Float64Array, tolerance: number): EngineReply<B.BindingRegion>;
  regionBoolean(op: string, a: B.BindingRegion, b: B.BindingRegion): EngineReply<B.BindingRegion>;
  ringsArea(region: B.BindingRegion): EngineReply<number>;
  offsetRings(xy: Float64Array, offsets: Uint32Array, d: number): EngineReply<B.BindingPolylines>;
  resamplePolyline(xy: Float64Array, spacing: number, closed: boolean): Float64Array;
  polylineTangents(xy: Float64Array, closed: boolean): Float64Array;
  pathDistance(a: Float64Array, b: Float64Array): EngineReply<B.BindingPathDistance | null>;
  nearestOnPath(path: Float64Array, x: number, y: number): EngineReply<{ x: number; y: number } | null>;
  RingIndex: new (xy: Float64Array, offsets: Uint32Array) => B.BindingRingIndex;
  booleanPaths(op: string, paths: Float64Array, smooth: boolean, preserve: Float64Array | null): EngineReply<Float64Array | null>;
  ringsToPath(region: B.BindingRegion, preserve: Float64Array, smooth: boolean, minAreaMm2: number): EngineReply<Float64Array | null>;
  knockoutPaths(paths: Float64Array): EngineReply<B.BindingKnockout>;
  splitIntoParts(path: Float64Array): EngineReply<Float64Array>;
  removeHoles(path: Float64Array): EngineReply<{ path: Float64Array; removed: number }>;
  contourPath(path: Float64Array, distanceMm: number, smoothing: number, finalQuality: boolean): EngineReply<Float64Array | null>;
  smoothOutline(path: Float64Array, tolerance: number): EngineReply<Float64Array>;
  fitBezierPath(xy: Float64Array, closed: boolean, tolerance: number, cornerAngleDeg: number, smoothSeam: boolean): Float64Array;
  PolylineWalker: new (xy: Float64Array, closed: boolean) => B.BindingPolylineWalker;
  /** The model's record checks over JSON text (engine/model/model_checks.h). */
  checkModelRecord(check: string, recordJson: string, place: string): EngineReply<unknown>;
  /** The satin width answers over JSON text (engine/model/model_checks.h). */
  satinWidthQuery(query: string, argsJson: string): EngineReply<unknown>;
  centerlinesOf(xy: Float64Array, offsets: Uint32Array, pxPerMm: number): EngineReply<B.BindingCenterlines>;
  splitPathByLine(path: Float64Array, line: Float64Array, preserve: Float64Array | null): EngineReply<Float64Array>;
  pathPointMapper(from: Float64Array, to: Float64Array): EngineReply<Float64Array | null>;
  clearGeometryCaches(): void;
  dispatchJob(payloadJson: string): EngineReply<B.BindingJobResult>;
  /** The redwork worker's job (engine/stitch/redwork/redwork_job.h), in dispatchJob's reply form. */
  runRedworkJob(requestJson: string, applySettings: boolean): EngineReply<B.BindingJobResult>;
  /** The object-order tools (engine/compile/object_order.h). */
  planTravel(xy: Float64Array, commands: Uint8Array): { travelMm: number; trims: number };
  sortObjectsByColor(projectJson: string): EngineReply<{ order: string[]; changed: boolean }>;
  optimizeObjectOrder(projectJson: string, snapJson: string): EngineReply<unknown>;
  mergeSeed(seedJson: string, arrays: B.BindingFlatArray[]): EngineReply<null>;
  setCacheBudget(budget: B.BindingCacheBudget): void;
  clearCacheBudget(): void;
  dropCacheEntry(name: string): boolean;
  clearRunCaches(): void;
  /** The pattern motif parts behind rigid copies (engine/stitch/fill/rigid_copies.h). */
  storeMotifPart(genId: string, part: number, pathJson: string, paramsJson: string, revision: string): void;
  clearMotifParts(genId: string): void;
  calculationVocabulary(): string;
  /** In-the-hoop templates and carried points over JSON text (engine/ith/). */
  /** The in-the-hoop motif assignment of a project given as JSON text (engine/ith/ith_motifs.h). */
  assignIthMotifs(projectJson: string): EngineReply<unknown>;
  ithTemplate(path: Float64Array, kind: string): EngineReply<unknown>;
  autoOpenings(path: Float64Array, lengthMm: number): EngineReply<unknown>;
  withAutoOpenings(path: Float64Array, paramsJson: string): EngineReply<unknown>;
  ithCarriedPoints(path: Float64Array, paramsJson: string): EngineReply<number[]>;
  transportIthParams(before: Float64Array, after: Float64Array, paramsJson: string, mapped: Float64Array | null): EngineReply<unknown>;
  /** A shape kind's outline in its box, as a flat path (engine/model/shapes.h). */
  generateShapePath(shape: string, x: number, y: number, w: number, h: number, paramsJson: string): Float64Array;
  trapezoidAngleRange(w: number, h: number): { min: number; max: number };
  /** Joined symmetry's sectors, clips and components over JSON text (engine/model/joined_symmetry_query.h). */
  joinedSymmetryQuery(query: string, argsJson: string): EngineReply<unknown>;
  /** Multi-hoop frames, registration marks and splits over JSON text (engine/multihoop/multihoop_query.h). */
  multiHoopQuery(query: string, argsJson: string): EngineReply<unknown>;
  /** The satin outline as packed polylines (engine/model/satin_outline.h); capAgrees decides "auto" caps. */
  satinOutline(
    path: Float64Array,
    paramsJson: string,
    capAgrees: ((x: number, y: number, halfWidth: number) => boolean) | null,
  ): EngineReply<B.BindingPolylines>;
  /** The satin style a path is sewn in (engine/stitch/satin/satin_style.h). */
  resolveSatinStyle(path: Float64Array, requested: string): string;
  /** How a satin outline reads as a band between two edges (engine/wasm/satin_binding.cpp). */
  satinBand(path: Float64Array): SatinBand;
  /** The drawing importers and picture tracers (engine/import/, engine/trace/). */
  importSvg(text: string): EngineReply<B.ImportedDrawing>;
  importDxf(text: string): EngineReply<B.ImportedDrawing>;
  readImageDimensions(bytes: Uint8Array): EngineReply<{ width: number; height: number; orientation: number }>;
  traceRegions(width: number, height: number, data: Uint8Array, options: string): EngineReply<B.PackedRegions>;
  traceCenterlines(width: number, height: number, data: Uint8Array, options: string): EngineReply<B.PackedLines>;
  detectLineArt(width: number, height: number, data: Uint8Array): boolean;
  postProcessRegion(path: Float64Array, circles: boolean, autoAngle: boolean): EngineReply<B.BindingPostProcessed>;
  /** Stitch fonts (engine/fonts/): the font-pack import, the library backup, the content identity and the descender baselines. */
  importFontPacks(files: { filename: string; buffer: Uint8Array }[], progress: ((step: string) => void) | undefined): EngineReply<unknown>;
  writeFontBackup(fontsJson: string): EngineReply<Uint8Array>;
  checkStitchFont(fontJson: string): EngineReply<unknown>;
  descenderBaselines(glyphsJson: string, charactersJson: string, untouchedOnly: boolean): EngineReply<Record<string, number>>;
  stitchTextColorChanges(lettersJson: string): EngineReply<{ given: number; optimized: number } | null>;
}

/** Compiles the engine's WebAssembly module from the page's assets. */
export function compileEngineModule(): Promise<WebAssembly.Module> {
  return WebAssembly.compileStreaming(fetch(wasmUrl));
}

/**
 * Instantiates one engine copy from an already compiled module. A failed
 * instantiation (the memory cannot be reserved, say) rejects: the glue alone
 * would wait for it for ever, leaving the start-up screen up.
 */
export function instantiateEngine(module: WebAssembly.Module): Promise<EngineModule> {
  return new Promise((resolve, reject) => {
    createEngine({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

let pageModule: Promise<WebAssembly.Module> | null = null;
let mainThreadEngine: Promise<EngineModule> | null = null;
let mainThreadInstance: EngineModule | null = null;

/** The page's compiled engine module, compiled on first use; every worker is started from it. */
export function loadEngineModule(): Promise<WebAssembly.Module> {
  pageModule ??= compileEngineModule();
  return pageModule;
}

/** The main thread's engine copy, compiled and instantiated on first use. */
export function loadEngine(): Promise<EngineModule> {
  mainThreadEngine ??= loadEngineModule()
    .then(instantiateEngine)
    .then((engine) => (mainThreadInstance = engine));
  return mainThreadEngine;
}

/** The main thread's engine copy once loadEngine has finished, else null. */
export function loadedEngine(): EngineModule | null {
  return mainThreadInstance;
}
