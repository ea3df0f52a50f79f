// The queue in front of the stitch worker: exactly one job runs at a time,
// callers that ask for the same work share one job, newer work of a kind
// cancels the older, and foreground work goes before background work.
//
//   const queue = createJobQueue({ start: (job) => worker.post(job), stop: () => worker.terminate() });
//   const handle = queue.submit('compile:tab1', key, payload, true);
//   handle.promise.then(show, (e) => isJobCancelled(e) || report(e));
//   handle.release();                     // once, when the result is no longer wanted
//   // the worker's reply:  queue.settle(id, result)  or  queue.crash(id, error)
//
// A job is stopped only by stopping the starter (terminating the worker):
// there is no cancel message, and a late reply for a job that no longer runs
// is ignored, so it can never fulfil the wrong job.

/** The failure of every job the queue cancels; callers recognise it and stay silent. */
export class JobCancelled extends Error {
  override readonly name = 'JobCancelled';
  constructor() {
    super('cancelled');
  }
}

/** Whether the error is a cancellation, also when another error wraps it as its cause (a stage's calculation error). */
export function isJobCancelled(e: unknown): boolean {
  // A bounded walk, so a cause chain that loops back cannot hang it.
  let error = e;
  for (let depth = 0; depth < 8 && error instanceof Error; depth++, error = error.cause) if (error instanceof JobCancelled) return true;
  return false;
}

/** A holder's view of a job: its result, and `release` once it is no longer wanted. */
export interface JobHandle<T = unknown> {
  readonly promise: Promise<T>;
  release(): void;
}

/** What the starter is given to run. */
export interface StartedJob {
  readonly id: number;
  readonly kind: string;
  readonly key: string;
  readonly foreground: boolean;
  readonly payload: unknown;
}

/** Runs jobs: `start` begins one (its outcome comes back through settle or crash), `stop` aborts whatever runs. */
export interface JobStarter {
  start(job: StartedJob): void;
  stop(): void;
}

export interface JobQueue {
  /**
   * A handle on the job of this kind and key: the one already queued or
   * running, shared, or a new one, which cancels every other job of the kind.
   */
  submit(kind: string, key: string, payload: unknown, foreground: boolean): JobHandle;
  /** The running job `id` has succeeded; ignored for any other id. */
  settle(id: number, result: unknown): void;
  /** The running job `id` has failed; ignored for any other id. */
  crash(id: number, error: unknown): void;
  cancelAll(): void;
  runningId(): number | undefined;
}

interface Job extends StartedJob {
  refs: number;
  readonly promise: Promise<unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export function createJobQueue(starter: JobStarter): JobQueue {
  let jobs: Job[] = []; // in submission order
  let running: Job | undefined;
  let nextId = 1;
  let pumpScheduled = false;

  const pump = () => {
    if (running) return;
    const next = jobs.find((j) => j.foreground) ?? jobs[0];
    if (!next) return;
    running = next;
    starter.start({ id: next.id, kind: next.kind, key: next.key, foreground: next.foreground, payload: next.payload });
  };
  const schedulePump = () => {
    if (pumpScheduled) return;
    pumpScheduled = true;
    queueMicrotask(() => {
      pumpScheduled = false;
      pump();
    });
  };

  /** Takes the job out of the queue; when it ran, the starter stops and nothing runs. */
  const remove = (job: Job, stopRunning: boolean) => {
    jobs = jobs.filter((j) => j !== job);
    if (running === job) {
      running = undefined;
      if (stopRunning) starter.stop();
    }
  };
  const cancel = (job: Job) => {
    remove(job, true);
    job.reject(new JobCancelled());
    schedulePump();
  };

  const handleOn = (job: Job): JobHandle => {
    let released = false;
    return {
      promise: job.promise,
      release() {
        if (released) return;
        released = true;
        if (!jobs.includes(job)) return;
        job.refs -= 1;
        if (job.refs <= 0) cancel(job);
      },
    };
  };

  return {
    submit(kind, key, payload, foreground) {
      const same = jobs.find((j) => j.kind === kind && j.key === key);
      if (same) {
        same.refs += 1;
        return handleOn(same);
      }
      for (const older of jobs.filter((j) => j.kind === kind)) cancel(older);
      if (foreground && running && !running.foreground) {
        // The background job stays queued and runs again from the start later.
        running = undefined;
        starter.stop();
      }
      let resolve!: (value: unknown) => void;
      let reject!: (error: unknown) => void;
      const promise = new Promise<unknown>((res, rej) => {
        resolve = res;
        reject = rej;
      });
      // A holder that never looks at a cancelled result must not raise an unhandled rejection.
      promise.catch(() => undefined);
      const job: Job = { id: nextId++, kind, key, foreground, payload, refs: 1, promise, resolve, reject };
      jobs.push(job);
      pump();
      return handleOn(job);
    },
    settle(id, result) {
      if (running?.id !== id) return;
      const job = running;
      remove(job, false);
      job.resolve(result);
      pump();
    },
    crash(id, error) {
      if (running?.id !== id) return;
      const job = running;
      remove(job, true);
      job.reject(error);
      schedulePump();
    },
    cancelAll() {
      const removed = jobs;
      jobs = [];
      if (running) {
        running = undefined;
        starter.stop();
      }
      for (const job of removed) job.reject(new JobCancelled());
    },
    runningId: () => running?.id,
  };
}
