#!/usr/bin/env bash
# Runs every suite, even after one fails, then prints one summary line.
# Each suite leaves a JUnit report in build/test-results/ for the summary.
set -uo pipefail
cd "$(dirname "$0")/.."
results=build/test-results
rm -rf "$results" && mkdir -p "$results"
export NODE_PATH=/usr/share/nodejs
failed_suites=()

suite() {
  local name=$1; shift
  echo "=== $name"
  if ! "$@"; then failed_suites+=("$name"); fi
}

suite "C++ unit tests" ctest --preset native --output-junit "$PWD/$results/ctest-native.xml"
suite "C++ unit tests under ASan and UBSan" ctest --preset asan --output-junit "$PWD/$results/ctest-asan.xml"
suite "page unit tests" bash -c "cd web && npx vitest run --reporter=default --reporter=junit --outputFile.junit=../$results/vitest.xml"
suite "native/WebAssembly parity" node tools/parity.mjs build/native/engine/cli/tessaline-cli \
  build/wasm/engine/wasm/tessaline-engine.mjs engine/parity/corpus --junit "$results/parity.xml"
suite "fuzz targets" tools/run-fuzz.sh "$results/fuzz.xml"
if [[ -x tests/e2e/run.sh ]]; then
  suite "end-to-end tests" tests/e2e/run.sh "$results/e2e.xml"
fi

node tools/test-summary.mjs "$results" "${failed_suites[@]}"
