import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { CalculationError, MESSAGE_KEYS, STAGES, normalizeDiagnostic } from './calculation-error';
import { instantiateEngine } from './engine';

describe('calculation errors', () => {
  it('know the same stages and message keys as the engine', async () => {
    const wasm = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));
    const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasm)));
    const vocabulary = JSON.parse(engine.calculationVocabulary());
    expect(vocabulary.stages).toEqual([...STAGES]);
    expect(vocabulary.keys).toEqual([...MESSAGE_KEYS].sort());
  });

  it.each([
    ['an object id of 300 characters', { objectId: 'x'.repeat(300), stage: 'fill' }, { stage: 'fill' }],
    ['chars without fonts.missing', { messageKey: 'ith.error.zip', messageParams: { chars: 'a' } }, { messageKey: 'ith.error.zip' }],
    ['an index out of range', { objectIndex: -1, objectName: 'Leaf' }, { objectName: 'Leaf' }],
    ['nothing valid', { stage: 'nowhere' }, undefined],
    ['no record', 'fill', undefined],
  ])('normalise %s', (_, raw, expected) => {
    expect(normalizeDiagnostic(raw)).toEqual(expected);
  });

  it('are errors named CalculationError with their cause', () => {
    const cause = new Error('inner');
    const e = new CalculationError('compute.unavailable', { stage: 'fill' }, cause);
    expect(e).toBeInstanceOf(Error);
    expect(e.name).toBe('CalculationError');
    expect(e.cause).toBe(cause);
    expect(e.diagnostic).toEqual({ stage: 'fill' });
  });
});
