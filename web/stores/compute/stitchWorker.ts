// The stitch worker: a module worker that runs the stitch engine's jobs.
import { installStitchWorker, type WorkerScope } from './stitchWorkerHost';

installStitchWorker(self as unknown as WorkerScope);
