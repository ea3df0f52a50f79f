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
# Many C++ tests wait on timers, peers and child processes rather than
# compute, so ctest runs twice as many at once as there are cores. The
# sanitizer run leaves out the fill and satin-letter quality figures
# (CMakePresets.json): they take ten times as long there, and the same code
# runs under the sanitizer in the other fill and satin tests and the fuzz
# targets.
suite "C++ unit tests" ctest --preset native -j "$((jobs * 2))" --output-junit "$PWD/$results/ctest-native.xml"
suite "C++ unit tests under ASan and UBSan" ctest --preset asan -j "$((jobs * 2))" --output-junit "$PWD/$results/ctest-asan.xml"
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
