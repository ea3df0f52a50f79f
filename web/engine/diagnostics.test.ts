import { describe, expect, it } from 'vitest';
import { translations } from '../locales';
import type { DesignObject } from '../document/model';
import { loadTestEngine } from '../document/testing/engine';
import {
  CALCULATION_STAGES,
  CalculationError,
  DIAGNOSTIC_MESSAGE_KEYS,
  diagnosticFromError,
  objectStage,
  sanitizeDiagnostic,
  toCalculationError,
  withObjectIndex,
  withStage,
} from './diagnostics';

const leaf = { id: 'o1', name: 'Leaf' };

describe('diagnostics', () => {
  it('drops every field that breaks its limit and answers nothing when none is left', () => {
    expect(sanitizeDiagnostic({ objectIndex: 100_000, stage: 'sewing', objectName: 'x'.repeat(600), objectId: 'o1' })).toEqual({ objectId: 'o1' });
    expect(sanitizeDiagnostic({ objectIndex: 99_999, stage: 'satin', messageKey: 'quilt.error.tooLarge', extra: 1 })).toEqual({
      objectIndex: 99_999,
      stage: 'satin',
      messageKey: 'quilt.error.tooLarge',
    });
    expect(sanitizeDiagnostic({ objectIndex: 1.5, objectId: '', messageKey: 'nope' })).toBeUndefined();
    expect(sanitizeDiagnostic('fill')).toBeUndefined();
  });

  it('keeps message parameters only with the missing-characters key', () => {
    expect(sanitizeDiagnostic({ messageKey: 'fonts.missing', messageParams: { chars: 'ä ß', x: 1 } })).toEqual({
      messageKey: 'fonts.missing',
      messageParams: { chars: 'ä ß' },
    });
    expect(sanitizeDiagnostic({ messageKey: 'fonts.pathShort', messageParams: { chars: 'a' } })).toEqual({ messageKey: 'fonts.pathShort' });
  });

  it('finds the key in the message, in the table of error texts, or in the diagnostic', () => {
    expect(diagnosticFromError(new Error('fonts.originalSize'))).toEqual({ messageKey: 'fonts.originalSizeError' });
    expect(diagnosticFromError(new Error('invalid ITH parameters'))).toEqual({ messageKey: 'compute.invalidParameters' });
    expect(diagnosticFromError(new Error('ith.error.zip'))).toEqual({ messageKey: 'ith.error.zip' });
    expect(diagnosticFromError(Object.assign(new Error('x'), { objectId: 'o7', diagnostic: { stage: 'fill' } }))).toEqual({ stage: 'fill', objectId: 'o7' });
    expect(diagnosticFromError('boom')).toBeUndefined();
  });

  it('lists the first 64 missing characters, separated by spaces', () => {
    const characters = Array.from({ length: 100 }, (_, i) => String.fromCharCode(0x4e00 + i));
    const d = diagnosticFromError(Object.assign(new Error('fonts.missing'), { characters }));
    expect(d?.messageParams?.chars).toBe(characters.slice(0, 64).join(' '));
  });

  it('knows the same stages and message keys as the engine', async () => {
    const vocabulary = JSON.parse((await loadTestEngine()).calculationVocabulary());
    expect(vocabulary.stages).toEqual([...CALCULATION_STAGES]);
    expect(vocabulary.keys).toEqual([...DIAGNOSTIC_MESSAGE_KEYS].sort());
  });

  it.each([
    ['an object id of 300 characters', { objectId: 'x'.repeat(300), stage: 'fill' }, { stage: 'fill' }],
    ['chars without fonts.missing', { messageKey: 'ith.error.zip', messageParams: { chars: 'a' } }, { messageKey: 'ith.error.zip' }],
    ['an index out of range', { objectIndex: -1, objectName: 'Leaf' }, { objectName: 'Leaf' }],
    ['nothing valid', { stage: 'nowhere' }, undefined],
  ])('sanitises %s', (_, raw, expected) => {
    expect(sanitizeDiagnostic(raw)).toEqual(expected);
  });

  it('has an English text for every message key', () => {
    for (const key of DIAGNOSTIC_MESSAGE_KEYS) expect(translations.en?.[key], key).toBeTypeOf('string');
  });
});

describe('calculation errors', () => {
  it('are errors named CalculationError with their cause and a sanitised diagnostic', () => {
    const cause = new Error('inner');
    const e = new CalculationError('compute.unavailable', { stage: 'fill', objectIndex: -1 }, cause);
    expect(e).toBeInstanceOf(Error);
    expect([e.name, e.cause, e.diagnostic]).toEqual(['CalculationError', cause, { stage: 'fill' }]);
    expect(new CalculationError('x', { stage: 'nowhere' }).diagnostic).toBeUndefined();
  });

  it('takes the stage and object unless the diagnostic names its own', () => {
    const plain = toCalculationError(new Error('quilt.error.tooLarge'), 'quilt', leaf);
    expect(plain).toBeInstanceOf(CalculationError);
    expect(plain).toMatchObject({ name: 'CalculationError', message: 'quilt.error.tooLarge' });
    expect(plain.diagnostic).toEqual({ messageKey: 'quilt.error.tooLarge', stage: 'quilt', objectId: 'o1', objectName: 'Leaf' });
    const other = Object.assign(new Error('x'), { diagnostic: { objectId: 'o9', stage: 'font' } });
    expect(toCalculationError(other, 'fill', leaf).diagnostic).toEqual({ objectId: 'o9', stage: 'font' });
    expect(toCalculationError(other, 'fill', leaf, true).diagnostic).toEqual({ objectId: 'o1', objectName: 'Leaf', stage: 'font' });
    const thrown = toCalculationError(42, 'fill');
    expect([thrown.message, thrown.cause]).toEqual(['Calculation failed', 42]);
  });

  it('converts what a stage throws or rejects with, and adds the batch position', async () => {
    expect(() =>
      withStage('satin', leaf, () => {
        throw new Error('bad');
      }),
    ).toThrow(expect.objectContaining({ diagnostic: { stage: 'satin', objectId: 'o1', objectName: 'Leaf' } }));
    await expect(withStage('fill', leaf, () => Promise.reject(new Error('late')))).rejects.toBeInstanceOf(CalculationError);
    expect(withStage('fill', leaf, () => 3)).toBe(3);
    expect(() =>
      withObjectIndex(4, () => {
        throw new Error('x');
      }),
    ).toThrow(expect.objectContaining({ diagnostic: { stage: 'stitch-plan', objectIndex: 4 } }));
  });

  it.each<[string, Partial<DesignObject>, string]>([
    ['a stitch-text glyph', { stitchSource: {} as never, params: { mode: 'manual' } }, 'font'],
    ['redwork', { params: { mode: 'running', stitchLenMm: 2, route: 'redwork' } }, 'redwork'],
    ['running stitch', { params: { mode: 'running', stitchLenMm: 2 } }, 'running'],
    ['an ITH object', { params: { mode: 'ith' } as never }, 'ith-seam'],
    ['a manual object', { params: { mode: 'manual' } }, 'stitch-plan'],
  ])('computes %s in stage %s', (_name, object, stage) => {
    expect(objectStage(object as DesignObject)).toBe(stage);
  });
});
