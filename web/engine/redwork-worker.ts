// The redwork worker: a module worker that answers one redwork request.
import { installRedworkWorker, type RedworkScope } from './redwork-worker-host';

installRedworkWorker(self as unknown as RedworkScope);
