// What the work indicator says, by what the editor is doing.
import { describe, expect, it } from 'vitest';
import { workIndicator, type WorkIndicatorInput } from './workIndicator';

const idle: WorkIndicatorInput = { work: null, computeShown: false, failures: [], liveCalc: true };

describe('workIndicator', () => {
  it.each([
    ['loading a file, even with a failure recorded', { work: 'load', failures: ['compute.failed'] }, 'files.loading'],
    ['computing for half a second', { work: 'compute', computeShown: true }, 'preview.compiling'],
    ['computing only briefly, with nothing failed', { work: 'compute' }, null],
    ['a failure of the active tab', { failures: ['compute.invalidParameters'] }, 'compute.failed'],
    ['a failure while computing briefly', { work: 'compute', failures: ['compute.invalidParameters'] }, 'compute.failed'],
    ['a failure while live calculation is paused', { failures: ['compute.invalidParameters'], liveCalc: false }, null],
    ['only in-the-hoop findings the object shows itself', { failures: ['ith.error.overlap', 'ith.error.motifOutside', 'ith.error.motifGeometry'] }, null],
    ['an in-the-hoop finding beside a real failure', { failures: ['ith.error.overlap', 'export.error'] }, 'compute.failed'],
    ['nothing at all', {}, null],
  ] as const)('%s', (_, input, key) => {
    expect(workIndicator({ ...idle, ...input })?.key ?? null).toBe(key);
  });
});
