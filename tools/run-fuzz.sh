#!/usr/bin/env bash
# Runs every libFuzzer target of the sanitizer build, as many at once as there
# are cores. Each target first runs its seeds from tests/fuzz/<target>/ (where
# that folder exists), then fuzzes for its share of a fixed wall-clock budget,
# so adding targets shortens each target's share instead of lengthening the
# run; when the share drops below a second, the seeds still run.
#   tools/run-fuzz.sh REPORT.xml
# FUZZ_SECONDS caps one target's fuzzing (default 15), FUZZ_TOTAL_SECONDS the
# whole suite's (default 60). A crash fails the suite and leaves its input in
# build/fuzz-findings/.
set -uo pipefail
cd "$(dirname "$0")/.."
report=${1:?usage: tools/run-fuzz.sh REPORT.xml}
build=build/sanitizers
findings=build/fuzz-findings
corpora=build/fuzz-corpus
mkdir -p "$findings" "$corpora"

mapfile -t targets < <(find "$build" -type f -executable -name '*_fuzz' 2>/dev/null | sort)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets in $build (make build-asan)" >&2
  exit 1
fi
jobs=$(nproc)
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
share=$(( ${FUZZ_TOTAL_SECONDS:-60} / rounds ))
seconds=$(( share < ${FUZZ_SECONDS:-15} ? share : ${FUZZ_SECONDS:-15} ))
if ((seconds >= 1)); then
  budget=(-max_total_time="$seconds")
else
  budget=(-runs=0)
fi
echo "fuzz: ${#targets[@]} targets, $jobs at a time, seeds then ${seconds}s each"

fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  local seeds=()
  [[ -d tests/fuzz/$name ]] && seeds+=("tests/fuzz/$name")
  mkdir -p "$corpora/$name"
  rm -f "$corpora/$name.result"
  if "$target" "${budget[@]}" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$findings/$name-" "$corpora/$name" "${seeds[@]}" >"$corpora/$name.log" 2>&1; then
    echo pass >"$corpora/$name.result"
  else
    echo fail >"$corpora/$name.result"
  fi
}

running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

source tools/junit.sh
for target in "${targets[@]}"; do
  name=$(basename "$target")
  junit_case fuzz "$name" "$corpora/$name.result" "$corpora/$name.log" "no finding"
done
junit_write "$report" fuzz
