// What the stage and the film draw for the active tab: the hoop and the
// objects of the design, or of the multi-hoop frame being played (in the
// frame's coordinates), the appliqué pieces of the plan's fabric stops, and
// the background photo once it has loaded.
//
//   const source = filmSource(project, frame, plan);   // { hoop, pieces }
//   const image = await stageImage(dataUrl);           // null when it does not load
import type { Project } from '../../document/model';
import type { StitchPlan } from '../../engine/plan';
import { frameHoop, type PreviewFrame } from '../preview/previewFrames';
import { appliquePieces, type AppliquePiece } from './filmPlan';
import type { HoopSize } from './scene';

export function filmSource(project: Project, frame: PreviewFrame | null, plan: StitchPlan | null): { hoop: HoopSize; pieces: AppliquePiece[] } {
  const hoop = frame ? frameHoop(frame.cell, project.hoop) : project.hoop;
  const objects = frame ? frame.project.objects : project.objects;
  return { hoop, pieces: plan ? appliquePieces(plan, objects) : [] };
}

let loaded: { url: string; image: Promise<HTMLImageElement | null> } | null = null;

/** The photo of a data URL, decoded once; null when it cannot be. */
export function stageImage(url: string): Promise<HTMLImageElement | null> {
  if (loaded?.url !== url) {
    const image = new Image();
    loaded = { url, image: new Promise((resolve) => Object.assign(image, { onload: () => resolve(image), onerror: () => resolve(null), src: url })) };
  }
  return loaded.image;
}
