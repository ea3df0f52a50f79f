import { describe, expect, it } from 'vitest';
import { createJobQueue, isJobCancelled, JobCancelled, type JobHandle, type StartedJob } from './jobQueue';

/** A queue over a starter that records what it was told; tests settle jobs by hand. */
function harness() {
  const started: StartedJob[] = [];
  let stops = 0;
  const queue = createJobQueue({ start: (job) => started.push(job), stop: () => void stops++ });
  const outcome = (h: JobHandle) =>
    h.promise.then(
      (v) => ({ value: v }),
      (e: unknown) => (isJobCancelled(e) ? 'cancelled' : { error: (e as Error).message }),
    );
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { queue, started, stops: () => stops, outcome, tick, keys: () => started.map((j) => j.key) };
}

describe('job queue', () => {
  it('shares one job between callers with the same kind and key; the last release cancels it', async () => {
    const { queue, started, stops, outcome } = harness();
    const a = queue.submit('compile', 'k', {}, true);
    const b = queue.submit('compile', 'k', {}, true);
    expect(started.length).toBe(1);
    a.release();
    a.release(); // a holder's second release changes nothing
    expect(stops()).toBe(0);
    b.release();
    expect(stops()).toBe(1);
    expect(await outcome(a)).toBe('cancelled');
    expect(await outcome(b)).toBe('cancelled');
  });

  it('releasing after the result or sharing a finished kind cancels nothing', async () => {
    const { queue, started, stops, outcome } = harness();
    const a = queue.submit('ith-seam', 'k', {}, false);
    const b = queue.submit('ith-seam', 'k', {}, false);
    queue.settle(started[0]!.id, 42);
    a.release();
    b.release();
    expect(await outcome(a)).toEqual({ value: 42 });
    expect(await outcome(b)).toEqual({ value: 42 });
    expect(stops()).toBe(0);
  });

  it('a new key of a kind cancels the running and waiting jobs of that kind only', async () => {
    const { queue, started, stops, outcome, tick } = harness();
    const old = queue.submit('compile', 'a', {}, true);
    const other = queue.submit('live-bake', 'x', {}, true); // waits behind the compile
    const fresh = queue.submit('compile', 'b', {}, true);
    expect(await outcome(old)).toBe('cancelled');
    expect(stops()).toBe(1);
    await tick();
    expect(started.map((j) => j.key)).toEqual(['a', 'x']); // the live bake was first in line
    queue.settle(started[1]!.id, 'baked');
    expect(started.map((j) => j.key)).toEqual(['a', 'x', 'b']);
    queue.settle(started[2]!.id, 'plan');
    expect(await outcome(other)).toEqual({ value: 'baked' });
    expect(await outcome(fresh)).toEqual({ value: 'plan' });
  });

  it('foreground work preempts a running background job, which then runs again from the start', async () => {
    const { queue, started, stops, outcome, keys } = harness();
    const counts = queue.submit('counts', 'c', {}, false);
    const bake = queue.submit('live-bake', 'l', {}, true);
    expect(stops()).toBe(1);
    expect(keys()).toEqual(['c', 'l']);
    queue.settle(started[0]!.id, 'stale'); // a late reply of the preempted run is ignored
    queue.settle(started[1]!.id, 'baked');
    expect(keys()).toEqual(['c', 'l', 'c']);
    queue.settle(started[2]!.id, 7);
    expect(await outcome(bake)).toEqual({ value: 'baked' });
    expect(await outcome(counts)).toEqual({ value: 7 });
  });

  it('runs waiting foreground jobs in submission order before background ones', () => {
    const { queue, started, keys } = harness();
    queue.submit('compile', 'running', {}, true);
    queue.submit('footprints', 'bg', {}, false);
    queue.submit('live-bake', 'fg1', {}, true);
    queue.submit('satin-styles', 'fg2', {}, true);
    for (let i = 0; i < 4; i++) queue.settle(started[i]!.id, i);
    expect(keys()).toEqual(['running', 'fg1', 'fg2', 'bg']);
  });

  it('a crash fails only the running job; stray settles and crashes are ignored; the queue goes on', async () => {
    const { queue, started, stops, outcome, tick, keys } = harness();
    const a = queue.submit('compile', 'a', {}, true);
    const b = queue.submit('live-bake', 'b', {}, true);
    queue.crash(started[0]!.id + 100, new Error('not running'));
    queue.settle(started[0]!.id + 100, 'nothing');
    queue.crash(started[0]!.id, new Error('boom'));
    expect(stops()).toBe(1);
    expect(await outcome(a)).toEqual({ error: 'boom' });
    await tick();
    expect(keys()).toEqual(['a', 'b']);
    expect(queue.runningId()).toBe(started[1]!.id);
    queue.settle(started[1]!.id, 'ok');
    expect(await outcome(b)).toEqual({ value: 'ok' });
    expect(queue.runningId()).toBeUndefined();
  });

  it('cancelAll fails every job and stops the worker; on an empty queue it does nothing', async () => {
    const { queue, stops, outcome } = harness();
    queue.cancelAll();
    expect(stops()).toBe(0);
    const jobs = [queue.submit('compile', 'a', {}, true), queue.submit('counts', 'b', {}, false)];
    queue.cancelAll();
    expect(stops()).toBe(1);
    expect(await Promise.all(jobs.map(outcome))).toEqual(['cancelled', 'cancelled']);
    expect(new JobCancelled().message).toBe('cancelled');
  });
});
