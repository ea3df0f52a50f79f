// The object-order tools on the page: the travel of a plan and sorting by
// colour on the calling thread, and the order optimiser, whose compiles of
// several candidate orders run in a redwork worker of their own.
//
//   const { order, changed } = sortObjectsByColor(engine, project);
//   const result = await optimizeObjectOrder(project, snap, controller.signal);
import type { Project } from '../../document/model';
import type { EngineModule } from '../../engine/engine';
import { packPlan, type StitchPlan } from '../../engine/plan';
import { type RedworkEnvironment, runRedworkWorker } from './redworkRequests';
import { unwrap } from '../../engine/reply';
import type { EngineSettings } from '../../engine/stitchJobs';

export interface TravelMeasure {
  travelMm: number;
  trims: number;
}

export interface OrderResult {
  order: string[];
  changed: boolean;
  repaired: boolean;
  before: TravelMeasure;
  after: TravelMeasure;
}

/** The plan's jump lengths and trims. */
export function planTravel(engine: Pick<EngineModule, 'planTravel'>, plan: StitchPlan): TravelMeasure {
  const packed = packPlan(plan);
  return engine.planTravel(packed.xy, packed.commands);
}

/** The object ids grouped by colour (stable), with whether that changed the order. */
export function sortObjectsByColor(engine: Pick<EngineModule, 'sortObjectsByColor'>, project: Project): { order: string[]; changed: boolean } {
  return unwrap(engine.sortObjectsByColor(JSON.stringify(project)));
}

/** The optimised sewing order, computed in a worker; a fired signal fails it with "cancelled". */
export function optimizeObjectOrder(project: Project, snap: EngineSettings, signal?: AbortSignal, env?: RedworkEnvironment): Promise<OrderResult> {
  return runRedworkWorker({ kind: 'optimize-order', project, snap }, signal, env) as Promise<OrderResult>;
}
