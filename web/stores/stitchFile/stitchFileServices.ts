// The page's engine, compute client and settings as the stitch-file store's
// services: objects compiled alone on this thread, quilt and redwork bakes in
// the stitch worker, block reshaping through the engine's binding, and the
// default hoop of the settings.
import type { DesignObject } from '../../document/model';
import { blockReshaping, type ReshapingBinding } from '../../engine/stitchBlocks';
import { loadedEngine } from '../../engine/engine';
import { bakeObjects } from '../compute/redworkRequests';
import { compileObjectAlone } from '../../engine/stitchJobs';
import { newDefaultHoop, settingsSnapshot } from '../settings/settingsStore';
import type { StitchFileServices } from './stitchFileCore';

function engine() {
  const e = loadedEngine();
  if (!e) throw new Error('compute.unavailable');
  return e;
}

export function pageStitchServices(): StitchFileServices {
  let reshaping: ReturnType<typeof blockReshaping> | null = null;
  return {
    conversion: () => ({
      reshaping: (reshaping ??= blockReshaping(engine() as unknown as ReshapingBinding)),
      compileAlone: (object: DesignObject) => compileObjectAlone(engine(), object, settingsSnapshot()),
    }),
    bake: (objects, signal, ids) => bakeObjects(objects, signal, ids),
    defaultHoop: () => newDefaultHoop(),
  };
}
