// Multi-hoop planning under the engine's names: the frames a design larger
// than the hoop is sewn in, registration marks in their overlaps, the split
// of the objects among the frames and the one project per frame that the
// export writes. One implementation in the engine serves the panel, the
// preview, the status bar and the export.
//
//   installMultiHoopEngine(await loadEngine());
//   const { frames } = plannedFrames(project, { enabled: true, mode: 'grid', hoopOverlapMm: 12, offsetMm: { x: 0, y: 0 } });
//   const { cells, frames: designs } = frameProjects(project, view);
import type { DesignObject, Project } from '../document/model';
import { CalculationError } from './diagnostics';
import type { EngineModule } from './engine';
import { engineSlot } from './engineSlot';
import type { Point } from './geometry';
import { unwrap } from './reply';

type MultiHoopEngine = Pick<EngineModule, 'multiHoopQuery'>;

const slot = engineSlot<MultiHoopEngine>('multi-hoop');

/** Gives this module the engine copy it calls (the main thread's or a worker's). */
export function installMultiHoopEngine(module: MultiHoopEngine): void {
  slot.install(module);
}

/** A hoop rectangle in design coordinates; `rot` 90 for a frame turned by hand. */
export interface HoopFrame {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly col: number;
  readonly row: number;
  readonly rot?: number;
}

export interface BoundsRecord {
  readonly minX: number;
  readonly minY: number;
  readonly maxX: number;
  readonly maxY: number;
}

export interface FrameSize {
  readonly w: number;
  readonly h: number;
}

/** The multi-hoop view settings the planning reads. */
export interface FramePlanning {
  readonly enabled: boolean;
  readonly mode: 'grid' | 'manual';
  readonly hoopOverlapMm: number;
  readonly offsetMm: Point;
}

export interface ExportPlanning extends FramePlanning {
  readonly stitchOverlapMm: number;
  readonly keepWhole: boolean;
}

export interface PlannedFrames {
  readonly frames: HoopFrame[];
  /** How far the grid may move from the design's centre along each axis. */
  readonly limit: Point;
  /** Objects no single frame holds whole (they will be cut). */
  readonly notInOneFrame: number;
}

export interface MarkPlacement {
  readonly points: Point[];
  /** Frames (0-based) still short of marks. */
  readonly unresolved: number[];
  /** Frames (0-based) whose marks lie less than 40 mm apart. */
  readonly tight: number[];
}

export interface FrameShare {
  readonly cell: HoopFrame;
  readonly objects: DesignObject[];
  /** Per object: a cut piece with a new id rather than a design object. */
  readonly cut: boolean[];
}

export interface FrameProjects {
  /** How many frames were planned. */
  readonly cells: number;
  /** One design per frame in hoop coordinates, in sewing order of the frames. */
  readonly frames: { readonly cell: HoopFrame; readonly project: Project }[];
}

/** The project as the engine reads it: the background picture stays behind. */
const designOf = (project: Project) => ({ ...project, image: null });

function query<T>(name: string, args: Record<string, unknown>): T {
  return unwrap(slot.get().multiHoopQuery(name, JSON.stringify(args)), (f) =>
    f.code === 'compile.failed' ? new CalculationError(f.detail, f.diagnostic ? JSON.parse(f.diagnostic) : undefined) : new Error(f.detail),
  ) as T;
}

/** The frames of the design: the manual ones, the grid over it, or none when disabled. */
export function plannedFrames(project: Project, planning: FramePlanning): PlannedFrames {
  return query('plannedFrames', { project: designOf(project), settings: planning });
}

/** The smallest size that holds the bounds grown by `margin`, else the largest. */
export function fitFrameSize(bounds: BoundsRecord, sizes: readonly FrameSize[], margin = 0): FrameSize {
  return query('fitFrameSize', { bounds, sizes, margin });
}

export function centredFrame(bounds: BoundsRecord, w: number, h: number, col = 0): HoopFrame {
  return query('centredFrame', { bounds, w, h, col });
}

/** One frame per cluster of objects (groups together), fitted from the sizes. */
export function clusterFrames(project: Project, sizes: readonly FrameSize[], margin: number): HoopFrame[] {
  return query('clusterFrames', { project: designOf(project), sizes, margin });
}

export function registrationPoints(frames: readonly HoopFrame[], objectBounds: readonly BoundsRecord[], marks: readonly Point[]): MarkPlacement {
  return query('registrationPoints', { frames, objectBounds, marks });
}

export function singleMarkPoint(frames: readonly HoopFrame[], marks: readonly Point[], designBounds: BoundsRecord | null, overlapMm: number): Point | null {
  return query('singleMarkPoint', { frames, marks, designBounds, overlapMm });
}

/** A registration mark object ("Passmarke") at the point. */
export function registrationMark(point: Point, colorId: string, id: string): DesignObject {
  return query('registrationMark', { point, colorId, id });
}

/** The objects per frame; throws a CalculationError "fonts.hoopWhole" for a letter no frame holds. */
export function splitDesign(
  project: Project,
  frames: readonly HoopFrame[],
  options: { frameOverlapMm: number; stitchOverlapMm: number; keepWhole: boolean; keepGroups: boolean },
): FrameShare[] {
  return query('splitDesign', { project: designOf(project), frames, ...options });
}

/** The designs a multi-hoop export writes, one per planned frame. */
export function frameProjects(project: Project, planning: ExportPlanning): FrameProjects {
  return query('frameProjects', { project: designOf(project), settings: planning });
}
