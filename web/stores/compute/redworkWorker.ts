// The redwork worker: a module worker that answers one redwork request.
import { installRedworkWorker, type RedworkScope } from './redworkWorkerHost';

installRedworkWorker(self as unknown as RedworkScope);
