// The engine's number text and rounding against JavaScript's own String(x)
// and Math.round, over a generated corpus of doubles: the page and the
// engine must write and round every number alike.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { instantiateEngine, type EngineModule } from './engine';

// The corpus takes about two seconds on an idle machine; a loaded CI runner
// may take several times as long.
const corpusTimeoutMs = 60_000;

const wasmPath = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));

// A small seeded generator (mulberry32), so that a failure can be replayed.
function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 15), z | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return (z ^ (z >>> 14)) >>> 0;
  };
}

const view = new DataView(new ArrayBuffer(8));

function fromBits(high: number, low: number): number {
  view.setUint32(0, high);
  view.setUint32(4, low);
  return view.getFloat64(0);
}

// The neighbouring doubles of a positive finite x.
function neighbours(x: number): number[] {
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const at = (b: bigint) => {
    view.setBigUint64(0, b);
    return view.getFloat64(0);
  };
  return [at(bits - 1n), at(bits + 1n)];
}

function numberCorpus(): number[] {
  const next = generator(20240601);
  const values: number[] = [0, -0, NaN, Infinity, -Infinity, Number.MAX_VALUE, Number.MIN_VALUE, 2 ** -1022];
  for (let i = 0; i < 20000; i++) values.push(fromBits(next(), next()));
  for (let i = 0; i < 2000; i++) values.push(fromBits(next() & 0x800fffff, next())); // subnormals
  for (let e = -1074; e <= 1023; e++) values.push(2 ** e);
  // Short decimals of every length and a wide range of exponents, and
  // their neighbours, which need the longest digits.
  for (let i = 0; i < 6000; i++) {
    const digits = 1 + (next() % 17);
    const mantissa = Math.floor((next() / 2 ** 32) * 10 ** digits);
    const exponent = (next() % 80) - 40;
    const x = Number(`${mantissa}e${exponent}`);
    values.push(x);
    if (x > 0 && x < Infinity) values.push(...neighbours(x));
  }
  // The edges of the decimal layout and of exact integers.
  for (const x of [1e21, 1e-7, 1e-6, 2 ** 53, 123e-20, 0.1 + 0.2]) values.push(x, ...neighbours(x));
  for (let k = -50; k <= 50; k++) values.push(2 ** 53 + 2 * k, 2 ** 60 + 256 * k);
  for (let i = 0; i < 2000; i++) values.push(next() * 2 ** (next() % 64));
  return [...values, ...values.map((x) => -x)];
}

function roundingCorpus(): number[] {
  const next = generator(7);
  const values: number[] = [0, -0, NaN, Infinity, -Infinity, 0.49999999999999994, -0.49999999999999994, 2 ** 52 + 1];
  for (let k = -2000; k <= 2000; k++) {
    const half = k + 0.5;
    values.push(half, ...neighbours(Math.abs(half)).map((x) => Math.sign(half) * x));
  }
  for (let i = 0; i < 10000; i++) values.push((next() / 2 ** 32 - 0.5) * 2 ** (next() % 60));
  for (let i = 0; i < 10000; i++) values.push(fromBits(next(), next()));
  for (let k = -100; k <= 100; k++) values.push(2 ** 52 + k + 0.5, -(2 ** 52) + k + 0.5, 2 ** 53 + 2 * k);
  return values;
}

describe('numeric floor against JavaScript', () => {
  let engine: EngineModule;
  beforeAll(async () => {
    engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
  });

  it(
    'numberToText writes every number as String(x)',
    () => {
      const corpus = numberCorpus();
      expect(corpus.length).toBeGreaterThan(50000);
      const differing = corpus.filter((x) => engine.numberToText(x) !== String(x));
      expect(differing.map((x) => `${String(x)} -> ${engine.numberToText(x)}`).slice(0, 10)).toEqual([]);
    },
    corpusTimeoutMs,
  );

  it(
    'jsRound rounds every number as Math.round',
    () => {
      const corpus = roundingCorpus();
      const differing = corpus.filter((x) => !Object.is(engine.jsRound(x), Math.round(x)));
      expect(differing.slice(0, 10)).toEqual([]);
    },
    corpusTimeoutMs,
  );
});
