#!/usr/bin/env bash
# Runs every suite, even after one fails, then prints the time each suite took
# and one summary line. Each suite leaves a JUnit report in build/test-results/
# for the summary. Suites run their cases in parallel on every core this
# process may use (nproc follows taskset and cgroup limits).
set -uo pipefail
cd "$(dirname "$0")/.."
results=build/test-results
rm -rf "$results" && mkdir -p "$results"
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
failed_suites=()
timings=()

suite() {
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS
  if ! "$@"; then failed_suites+=("$name"); fi
  local took=$((SECONDS - start))
  timings+=("$(printf '%6s  %s' "$((took / 60))m$(printf '%02d' $((took % 60)))s" "$name")")
  echo "=== $name: ${took}s"
}

suite "source checks" tools/run-checks.sh "$results/checks.xml"
suite "C++ unit tests" ctest --preset native -j "$jobs" --output-junit "$PWD/$results/ctest-native.xml"
suite "C++ unit tests under ASan and UBSan" ctest --preset asan -j "$jobs" --output-junit "$PWD/$results/ctest-asan.xml"
suite "page unit tests" bash -c "cd web && npx vitest run --maxWorkers=$jobs --reporter=default --reporter=junit --outputFile.junit=../$results/vitest.xml"
suite "native/WebAssembly parity" node tools/parity.mjs build/native/engine/cli/tessaline-cli \
  build/wasm/engine/wasm/tessaline-engine.mjs engine/parity/corpus --junit "$results/parity.xml"
suite "fuzz targets" tools/run-fuzz.sh "$results/fuzz.xml"
if [[ -x tests/e2e/run.sh ]]; then
  suite "end-to-end tests" tests/e2e/run.sh "$results/e2e.xml"
fi

echo "suite times ($jobs cores):"
printf '%s\n' "${timings[@]}"
node tools/test-summary.mjs "$results" "${failed_suites[@]}"
