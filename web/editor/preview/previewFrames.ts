// The hoop frames the preview plays a multi-hoop design in: with multi-hoop
// on, the design is split into one design per frame (the manual hoops, or
// the grid over the design when it needs more than one cell), each in its
// hoop's coordinates, exactly as the multi-hoop export writes them. The
// split is remembered per design and settings, so that moving between
// frames or replaying does not split again.
//
//   const { frames, error } = previewFrames(project, $viewState.multiHoop);
//   const key = frameKey($viewState.multiHoop, k);   // the plan cache's key of frame k
import type { Hoop, Project } from '../../document/model';
import { frameProjects, type ExportPlanning, type FrameProjects, type HoopFrame } from '../../engine/multiHoop';
import type { MultiHoopView } from '../view/viewState';

export interface PreviewFrame {
  readonly cell: HoopFrame;
  /** The frame's design, moved so that the frame's centre is the origin. */
  readonly project: Project;
}

export interface PreviewFrames {
  readonly frames: readonly PreviewFrame[];
  /** Why the frames could not be planned. */
  readonly error: unknown;
}

/** No frames: the design plays as one plan. */
export const NO_FRAMES: PreviewFrames = Object.freeze({ frames: [], error: null });

/** The planning the split reads: the design's own mode, the view's overlaps and offset. */
function planningOf(project: Project, view: MultiHoopView): ExportPlanning {
  return {
    enabled: true,
    mode: project.multiHoopMode === 'manual' ? 'manual' : 'grid',
    hoopOverlapMm: view.hoopOverlapMm,
    stitchOverlapMm: view.stitchOverlapMm,
    keepWhole: view.keepWhole,
    offsetMm: view.offsetMm,
  };
}

const planningKey = (p: ExportPlanning) => `${p.mode}|${p.hoopOverlapMm}|${p.stitchOverlapMm}|${p.keepWhole}|${p.offsetMm.x},${p.offsetMm.y}`;

/** The plan cache's key of frame `index` under the view's multi-hoop settings. */
export const frameKey = (project: Project, view: MultiHoopView, index: number) => `frame:${index}|${planningKey(planningOf(project, view))}`;

const remembered = new WeakMap<Project, { key: string; result: PreviewFrames }>();

/** The frames of the design, none when multi-hoop is off or the design fits one hoop. */
export function previewFrames(
  project: Project,
  view: MultiHoopView,
  split: (project: Project, planning: ExportPlanning) => FrameProjects = frameProjects,
): PreviewFrames {
  if (!view.enabled) return NO_FRAMES;
  const planning = planningOf(project, view);
  const key = planningKey(planning);
  const hit = remembered.get(project);
  if (hit?.key === key) return hit.result;
  let result: PreviewFrames;
  try {
    result = { frames: split(project, planning).frames, error: null };
  } catch (error) {
    result = { frames: [], error };
  }
  remembered.set(project, { key, result });
  return result;
}

/** The hoop a frame's plan is drawn in: the frame's size, turned with a frame turned by hand. */
export function frameHoop(cell: HoopFrame, hoop: Hoop): Hoop {
  const turned = Math.abs(cell.rot ?? 0) % 180 === 90;
  return { ...hoop, widthMm: turned ? cell.h : cell.w, heightMm: turned ? cell.w : cell.h };
}
