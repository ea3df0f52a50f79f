import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { CalculationError } from './diagnostics';
import { machineFiles, type FormatsBinding } from '../formats/machineFiles';
import { instantiateEngine, type EngineModule } from './engine';
import { ENGINE_ERROR_CODES, EngineError, unwrap, type EngineReply } from './reply';
import { mergeSeed, runJob } from './stitchJobs';

const wasmPath = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));
let engine: EngineModule;

beforeAll(async () => {
  engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
});

describe('engine replies', () => {
  it('name the codes the engine lists, in its order', () => {
    expect(engine.engineErrorCodes().split('\n').filter(Boolean)).toEqual([...ENGINE_ERROR_CODES]);
  });

  // One failing call per binding family: the raw reply has the shared shape
  // and a listed code, and the unwrapped error keeps the code.
  const failures: [string, () => EngineReply<unknown>, string][] = [
    ['geometry', () => engine.flattenPath(new Float64Array([1, 1, 5]), 0.1), 'path.invalid'],
    ['model checks', () => engine.checkModelRecord('params', '{', 'object 1'), 'model.json'],
    ['satin widths', () => engine.satinWidthQuery('widthAt', '{}'), 'model.invalid'],
    ['joined symmetry', () => engine.joinedSymmetryQuery('sectorOf', '[]'), 'joined.arguments'],
    ['in the hoop', () => engine.ithTemplate(new Float64Array([0]), 'pillow'), 'model.invalid'],
    ['seeds', () => engine.mergeSeed('{', []), 'seed.invalid'],
  ];
  it.each(failures)('keep the code of a %s failure', (_, call, code) => {
    const reply = call();
    expect(reply).toEqual({ ok: false, code, detail: expect.any(String) });
    expect(ENGINE_ERROR_CODES).toContain(code);
    expect(() => unwrap(reply)).toThrow(expect.objectContaining({ name: 'EngineError', code }));
  });

  it('throw formats failures with the engine text as message and the code beside it', () => {
    const files = machineFiles(engine as unknown as FormatsBinding);
    const thrown = (() => {
      try {
        files.readMachineFile('design.vp3', new Uint8Array(4));
      } catch (e) {
        return e;
      }
    })();
    expect(thrown).toBeInstanceOf(EngineError);
    expect(thrown).toMatchObject({ code: 'format.unsupported', message: 'Unsupported stitch file: design.vp3' });
  });

  it('turn a stitch job failure into its calculation error and refuse a bad seed', () => {
    expect(engine.dispatchJob('{"kind": "no-such-kind"}')).toMatchObject({ ok: false, code: 'compile.failed', diagnostic: '{"stage":"worker"}' });
    expect(() => runJob(engine, { kind: 'no-such-kind' } as never)).toThrow(CalculationError);
    expect(() => runJob(engine, { kind: 'no-such-kind' } as never)).toThrow(expect.objectContaining({ diagnostic: { stage: 'worker' } }));
    expect(() => mergeSeed(engine, { prototypes: 7 } as never)).toThrow(expect.objectContaining({ code: 'seed.invalid' }));
  });
});
