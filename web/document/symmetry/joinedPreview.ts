// The stitch worker's joined preview: a drawing in progress expanded into
// the members a joined symmetry would give it, computed by the page's own
// joined rules, and, when the view shows threads, each member compiled alone.
// The members come from the thread's engine wrappers (installed at the
// worker's start, by the start-up wiring on the page); the plans from the
// engine copy the job runs in.
//
//   installJoinedPreviewEngine(engine);              // once per thread
//   const answer = joinedPreviewJob(engine, { kind: 'joined-preview', snap, source, axis, sector, threads: true });
//   // answer.result: {seed, objects, plans}, the plans' buffers in answer.transfer
import { CalculationError, withStage } from '../../engine/diagnostics';
import { createJoinedSymmetry, joinedMembers } from './joinedSymmetry';
import type { DesignObject, Project, SymmetryAxis } from '../model';
import type { EngineModule } from '../../engine/engine';
import { installGeometryEngine } from '../../engine/geometry';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { type JobAnswer, type JobEngine, type JobPayload, runJob } from '../../engine/stitchJobs';

/** Gives the joined rules this thread's engine copy. */
export function installJoinedPreviewEngine(engine: EngineModule): void {
  installGeometryEngine(engine);
  installJoinedSymmetryEngine(engine);
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function isSource(v: unknown): v is DesignObject {
  return isRecord(v) && typeof v.id === 'string' && isRecord(v.params) && isRecord(v.path) && Array.isArray(v.path.subpaths);
}

function isAxis(v: unknown): v is SymmetryAxis {
  return (
    isRecord(v) &&
    typeof v.id === 'string' &&
    isRecord(v.center) &&
    isFiniteNumber(v.center.x) &&
    isFiniteNumber(v.center.y) &&
    isFiniteNumber(v.angleDeg) &&
    Number.isInteger(v.count) &&
    (v.count as number) >= 1
  );
}

/** The members of the source's joined symmetry on the axis, refusals as the joined rules raise them. */
function previewMembers(source: DesignObject, axis: SymmetryAxis, sector: unknown): DesignObject[] {
  // The joined rules read only the objects, axes, links and generators of a project.
  const alone = { objects: [source], symmetryAxes: { [axis.id]: axis }, symmetryLinks: {} } as unknown as Project;
  const joined = withStage('validation', source, () => createJoinedSymmetry(alone, axis.id, [source.id], sector));
  const link = Object.values(joined.symmetryLinks ?? {})[0]!;
  return joinedMembers(joined, link.id);
}

/**
 * Answers a "joined-preview" payload {source, axis, sector, threads}: the
 * members, and one plan per member when `threads` is true (none otherwise),
 * with the seed of those compiles. Throws a CalculationError: the joined
 * rules' "symmetry." key as its message, or the compile's failure with the
 * member's index.
 */
export function joinedPreviewJob(engine: JobEngine, payload: JobPayload): JobAnswer {
  const { source, axis, sector, threads, snap } = payload;
  if (!isSource(source) || !isAxis(axis)) {
    throw new CalculationError('invalid job payload', { stage: 'validation' });
  }
  const objects = previewMembers(source, axis, sector);
  const baked = runJob(engine, { kind: 'live-bake', snap, objects: threads === true ? objects : [] });
  const { seed, value } = baked.result as { seed: unknown; value: unknown[] };
  return { kind: 'joined-preview', result: { seed, objects, plans: value }, transfer: baked.transfer };
}
