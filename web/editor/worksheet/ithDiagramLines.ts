// The construction lines the in-the-hoop instruction diagrams draw, gathered
// for a whole package before its pages are painted: per in-the-hoop object
// of every frame its seam runs and fixing line (asked of the stitch worker,
// as the canvas overlay asks them) and its attached parts where they are sewn
// on. A line the worker cannot give is left out of the picture.
//
//   const full = await withDiagramLines(pkg, computeClient());
import type { DesignObject } from '../../document/model';
import type { IthParams } from '../../document/model/params';
import type { ComputeClient } from '../../stores/compute/computeClient';
import { flattenPath } from '../../engine/geometry';
import { ithObjectsOf, type IthDiagramLines, type IthWorksheetFrame, type IthWorksheetPackage } from '../../formats/worksheet/ithSteps';
import { requestIthLines, type IthJob } from '../overlays/ithJobs';
import { attachedOutline, attachedParts, isShownIthKind } from '../overlays/ithOverlay';

async function linesOf(client: ComputeClient, frame: IthWorksheetFrame, params: IthParams, object: DesignObject): Promise<IthDiagramLines> {
  const job = async (kind: IthJob) => {
    const answer = await requestIthLines(client, kind, object.path, params);
    return answer.state === 'ok' ? answer.lines : [];
  };
  const [seams, fronts] = await Promise.all([job('seam'), params.frontSeamOffsetMm > 0 ? job('front') : []]);
  const attachments = attachedParts(params, frame.project.objects).flatMap((a) => flattenPath(attachedOutline(a.part, a.attachment)));
  return { seams, fronts, attachments };
}

/** The package with every frame's diagram lines. */
export async function withDiagramLines(pkg: IthWorksheetPackage, client: ComputeClient): Promise<IthWorksheetPackage> {
  const frames = await Promise.all(
    pkg.frames.map(async (frame) => {
      const lines: Record<string, IthDiagramLines> = {};
      for (const object of ithObjectsOf(frame)) {
        const params = object.params as IthParams;
        if (isShownIthKind(params.kind)) lines[object.id] = await linesOf(client, frame, params, object);
      }
      return { ...frame, lines };
    }),
  );
  return { ...pkg, frames };
}
