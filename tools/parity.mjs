// Native/WebAssembly parity: runs every corpus file through the native CLI
// and through the WebAssembly engine and requires identical answer lines.
//
//   node tools/parity.mjs NATIVE_CLI ENGINE_MJS CORPUS_DIR [--junit FILE]
//
// Before comparing, it checks itself: a native answer with one double moved
// by one ulp must be reported as a mismatch, or the harness is blind.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [cli, engineMjs, corpusDir, ...rest] = process.argv.slice(2);
const junitIndex = rest.indexOf('--junit');
const junitFile = junitIndex >= 0 ? rest[junitIndex + 1] : null;

const { default: createEngine } = await import(pathToFileURL(engineMjs).href);
const wasmBinary = readFileSync(engineMjs.replace(/\.mjs$/, '.wasm'));

// Moves the first bit-pattern double of an answer line by one ulp.
function perturbOneUlp(line) {
  return line.replace(/"0x([0-9a-f]{16})"/, (_, hex) => {
    const next = (BigInt('0x' + hex) ^ 1n).toString(16).padStart(16, '0');
    return `"0x${next}"`;
  });
}

// Answers that say the case itself names nothing: identical on both sides, so
// they would pass as parity while the case they stand for is never compiled.
const CASE_FAULT = /"error":"(no corpus case of that name|args need a name|unknown case kind|case is not an object[^"]*)"/;

function compare(nativeLines, wasmLines) {
  const mismatches = [];
  const n = Math.max(nativeLines.length, wasmLines.length);
  for (let i = 0; i < n; i++) {
    if (nativeLines[i] !== wasmLines[i]) mismatches.push(i);
  }
  return mismatches;
}

const results = [];
let selfCheckDone = false;
for (const file of readdirSync(corpusDir)
  .filter((f) => f.endsWith('.jsonl'))
  .sort()) {
  const path = join(corpusDir, file);
  const cases = readFileSync(path, 'utf8')
    .split('\n')
    .filter((l) => l.length > 0);
  const nativeLines = execFileSync(cli, ['parity', path], { encoding: 'utf8', maxBuffer: 1 << 30 })
    .split('\n')
    .filter((l) => l.length > 0);
  // A fresh engine for every file, as the native side runs a process per file:
  // the engine's caches would otherwise carry one file's results into the next
  // file's answers (a cache seed lists only what its job computed).
  const engine = await createEngine({ wasmBinary });
  const wasmLines = cases.map((c) => engine.evaluateParityCase(c));

  if (!selfCheckDone) {
    const i = nativeLines.findIndex((l) => /"0x[0-9a-f]{16}"/.test(l));
    if (i >= 0) {
      const perturbed = nativeLines.slice();
      perturbed[i] = perturbOneUlp(perturbed[i]);
      if (compare(perturbed, wasmLines).length === 0) {
        console.error('parity: self-check failed, a one-ulp change went unnoticed');
        process.exit(1);
      }
      selfCheckDone = true;
    }
  }

  const mismatches = compare(nativeLines, wasmLines);
  nativeLines.forEach((line, i) => {
    if (CASE_FAULT.test(line) && !mismatches.includes(i)) mismatches.push(i);
  });
  for (const i of mismatches.slice(0, 5)) {
    console.error(
      `parity: ${file} case ${i + 1} ${CASE_FAULT.test(nativeLines[i] ?? '') ? 'names no case' : 'differs'}\n  case:   ${cases[i]}\n  native: ${nativeLines[i]}\n  wasm:   ${wasmLines[i]}`,
    );
  }
  results.push({ file, cases: cases.length, failed: mismatches.length });
}

const failed = results.filter((r) => r.failed > 0).length;
for (const r of results) console.log(`parity ${r.file}: ${r.cases} cases, ${r.failed} differ`);
if (!selfCheckDone) console.log('parity: no double in the corpus yet, one-ulp self-check skipped');
if (junitFile) {
  const cases = results
    .map((r) => `<testcase classname="parity" name="${r.file}">${r.failed ? `<failure message="${r.failed} cases differ"/>` : ''}</testcase>`)
    .join('');
  writeFileSync(
    junitFile,
    `<?xml version="1.0"?><testsuites><testsuite name="parity" tests="${results.length}" failures="${failed}">${cases}</testsuite></testsuites>\n`,
  );
}
console.log(`parity: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
