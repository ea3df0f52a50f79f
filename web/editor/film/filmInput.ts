// What a film of the active tab is made of: its plan with the film's
// instances, the multi-hoop frame's hoop and appliqué pieces, the stage's
// settings and photo, and the view's quarter turns. The film panel records
// it; the end-to-end hook paints it.
//
//   const input = await filmInputOf(project, tabId, plan, quarters);
import type { Project } from '../../document/model';
import type { StitchPlan } from '../../engine/plan';
import { previewState } from '../preview/previewState';
import { filmInstancesFor } from './filmPlan';
import { filmStem } from './filmSave';
import { filmSource, stageImage } from './filmSource';
import type { FilmInput } from './recorder';
import { stageState } from './stageState';

export async function filmInputOf(project: Project, tabId: string, plan: StitchPlan, rotationQuarters: number): Promise<FilmInput> {
  const frame = previewState.get().frames[previewState.frameIdxOf(tabId)] ?? null;
  const source = filmSource(project, frame, plan);
  const s = stageState.get();
  return {
    plan,
    instances: filmInstancesFor(tabId, plan),
    pieces: source.pieces,
    hoop: source.hoop,
    settings: s,
    image: s.bgKind === 'image' && s.imageDataUrl ? await stageImage(s.imageDataUrl) : null,
    rotationQuarters,
    format: s.format,
    durationS: s.durationS,
    stem: filmStem(project.designName),
  };
}
