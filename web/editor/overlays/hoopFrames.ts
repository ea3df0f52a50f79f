// The multi-hoop frames the stage shows in place of the single hoop, the
// seams between the grid's frames that can be dragged, and how many objects
// the split among the frames will cut. The frames and the split are the
// engine's (the same planning the multi-hoop panel, the preview and the
// export use); the project holds the grid offset and the mode, the view
// state whether multi-hoop is on and the overlaps.
//
//   const shown = stageFrames(project, view.multiHoop);   // null: the single hoop
//   const seams = shown?.mode === 'grid' ? gridSeams(shown.frames) : [];
import type { Point, Project } from '../../document/model';
import { EMPTY_BOUNDS, hasBounds, objectBounds, unionBounds, type Bounds } from '../../document/paths/paths';
import { fitsOneHooping } from '../panels/multiHoopFields';
import { plannedFrames, splitDesign, type HoopFrame } from '../../engine/multiHoop';
import type { MultiHoopView } from '../view/viewState';

/** A frame as the stage draws it. */
export type HoopRect = Pick<HoopFrame, 'x' | 'y' | 'w' | 'h'>;

/** The bounds of the frames together; null without frames. */
export function framesExtent(frames: readonly HoopRect[]): Bounds | null {
  const b = frames.reduce((u, f) => unionBounds(u, { minX: f.x, minY: f.y, maxX: f.x + f.w, maxY: f.y + f.h }), EMPTY_BOUNDS);
  return hasBounds(b) ? b : null;
}

export interface StageFrames {
  readonly mode: 'grid' | 'manual';
  readonly frames: readonly HoopFrame[];
  /** How far the grid may move from the design's centre along each axis. */
  readonly limit: Point;
  /** Objects no single frame holds whole. */
  readonly notInOneFrame: number;
}

/** A seam of the grid: the middle of the overlap between two neighbouring columns (axis x) or rows (axis y), spanning the frames. */
export interface Seam {
  readonly axis: 'x' | 'y';
  /** The seam's coordinate along its axis. */
  readonly at: number;
  /** Its extent across the axis. */
  readonly from: number;
  readonly to: number;
}

/** The two ends of a seam: where its handles sit and its guide runs. */
export function seamHandles(s: Seam): [Point, Point] {
  return s.axis === 'x'
    ? [
        { x: s.at, y: s.from },
        { x: s.at, y: s.to },
      ]
    : [
        { x: s.from, y: s.at },
        { x: s.to, y: s.at },
      ];
}

/** Registration marks this close to a seam ride along when the seam is dragged, and a dragged mark snaps onto a seam this close. */
export const SEAM_SNAP_MM = 2;

export const gridOffsetOf = (project: Pick<Project, 'multiHoopOffsetMm'>): Point => project.multiHoopOffsetMm ?? { x: 0, y: 0 };

/**
 * The frames that apply to the design: none while multi-hoop is off, the
 * hand-placed ones in manual mode, the grid when it needs more than one
 * frame. A planning failure shows the single hoop (the panel reports it).
 */
export function stageFrames(project: Project, mh: Pick<MultiHoopView, 'enabled' | 'hoopOverlapMm'>): StageFrames | null {
  if (!mh.enabled) return null;
  // The canvas, the status bar and a seam press ask about the same project: plan it once.
  if (last && last.project === project && last.overlap === mh.hoopOverlapMm) return last.shown;
  const mode: StageFrames['mode'] = project.multiHoopMode === 'manual' ? 'manual' : 'grid';
  // A design within the hoop needs no grid: the engine, which reads the whole project, is not asked.
  if (mode === 'grid' && fitsOneHooping(objectBounds(project.objects.filter((o) => !o.registration)), project.hoop)) return null;
  let planned;
  try {
    planned = plannedFrames(project, { enabled: true, mode, hoopOverlapMm: mh.hoopOverlapMm, offsetMm: gridOffsetOf(project) });
  } catch {
    // Not kept: the engine may not have loaded yet.
    return null;
  }
  const shown: StageFrames | null = planned.frames.length >= (mode === 'grid' ? 2 : 1) ? { mode, ...planned } : null;
  last = { project, overlap: mh.hoopOverlapMm, shown };
  return shown;
}
let last: { project: Project; overlap: number; shown: StageFrames | null } | null = null;

/** The seams between the grid's columns and rows, each spanning the union of the frames. */
export function gridSeams(frames: readonly HoopFrame[]): Seam[] {
  const e = framesExtent(frames);
  if (!e || frames.length < 2) return [];
  const { minX, minY, maxX, maxY } = e;
  const seams: Seam[] = [];
  const first = (key: 'col' | 'row', n: number) => frames.find((f) => f[key] === n);
  const cols = Math.max(...frames.map((f) => f.col)),
    rows = Math.max(...frames.map((f) => f.row));
  for (let c = 0; c < cols; c++) {
    const a = first('col', c),
      b = first('col', c + 1);
    if (a && b) seams.push({ axis: 'x', at: (a.x + a.w + b.x) / 2, from: minY, to: maxY });
  }
  for (let r = 0; r < rows; r++) {
    const a = first('row', r),
      b = first('row', r + 1);
    if (a && b) seams.push({ axis: 'y', at: (a.y + a.h + b.y) / 2, from: minX, to: maxX });
  }
  return seams;
}

/** The frames and seams moved by a grid shift. */
export const shiftedFrames = (frames: readonly HoopFrame[], d: Point): HoopFrame[] => frames.map((f) => ({ ...f, x: f.x + d.x, y: f.y + d.y }));
export const shiftedSeam = (s: Seam, d: Point): Seam =>
  s.axis === 'x' ? { ...s, at: s.at + d.x, from: s.from + d.y, to: s.to + d.y } : { ...s, at: s.at + d.y, from: s.from + d.x, to: s.to + d.x };

/** The split's options as the export uses them: manual frames keep objects and groups whole. */
export function splitOptionsFor(mode: 'grid' | 'manual', mh: Pick<MultiHoopView, 'hoopOverlapMm' | 'stitchOverlapMm' | 'keepWhole'>) {
  const manual = mode === 'manual';
  return { frameOverlapMm: mh.hoopOverlapMm, stitchOverlapMm: mh.stitchOverlapMm, keepWhole: manual || mh.keepWhole, keepGroups: manual };
}

/**
 * How many design objects the split among the frames cuts into pieces (the
 * status bar's warning). The engine names a piece after its object and frame
 * ("<id>~<frame>"), so the pieces of one object count once. A split that
 * fails (a stitch-font letter no frame holds) cuts nothing: the export
 * reports that failure.
 */
export function willCutCount(project: Project, shown: StageFrames | null, mh: Pick<MultiHoopView, 'hoopOverlapMm' | 'stitchOverlapMm' | 'keepWhole'>): number {
  if (!shown) return 0;
  const options = splitOptionsFor(shown.mode, mh);
  // Keeping objects whole, the split cuts exactly the objects no frame holds, which the planner
  // counted; it is run only where it may differ: objects not kept whole, an in-the-hoop design
  // (not split) or a stitch-font letter (which fails the split).
  const special = project.objects.some((o) => o.visible && (o.params.mode === 'ith' || o.stitchSource));
  if (options.keepWhole && !special) return shown.notInOneFrame;
  try {
    const cut = new Set<string>();
    for (const share of splitDesign(project, shown.frames, options)) {
      share.objects.forEach((o, i) => {
        const k = o.id.lastIndexOf('~');
        if (share.cut[i]) cut.add(k >= 0 ? o.id.slice(0, k) : o.id);
      });
    }
    return cut.size;
  } catch {
    return 0;
  }
}
