#!/usr/bin/env bash
# The source checks, side by side: the page's layer rule and its circles
# (dependency-cruiser, web/.dependency-cruiser.cjs), its types (tsc for the
# TypeScript, svelte-check for the components) and the layout of every file
# (tools/format.sh --check). Each check is one case of the JUnit report; any
# breach fails the suite. Their caches live in build/checks/ (and svelte-check's
# in web/.svelte-check/), so a second run reads only what changed.
#   tools/run-checks.sh REPORT.xml
set -uo pipefail
cd "$(dirname "$0")/.."
report=${1:?usage: tools/run-checks.sh REPORT.xml}
out=build/checks
mkdir -p "$out"

names=(layers types components format)
declare -A commands=(
  [layers]="cd web && node_modules/.bin/depcruise --config .dependency-cruiser.cjs --output-type err \
    --cache ../$out/depcruise-cache --cache-strategy content ."
  [types]="cd web && node_modules/.bin/tsc --noEmit -p tsconfig.json --incremental --tsBuildInfoFile ../$out/tsc.tsbuildinfo"
  [components]="cd web && node_modules/.bin/svelte-check --tsconfig ./tsconfig.json --threshold error --output human --incremental"
  [format]="tools/format.sh --check"
)

run_one() {
  local name=$1 start=$SECONDS
  if bash -c "${commands[$name]}" >"$out/$name.log" 2>&1; then echo pass >"$out/$name.result"; else echo fail >"$out/$name.result"; fi
  echo $((SECONDS - start)) >"$out/$name.seconds"
}

for name in "${names[@]}"; do
  rm -f "$out/$name.result"
  run_one "$name" &
done
wait

source tools/junit.sh
for name in "${names[@]}"; do
  junit_case check "$name" "$out/$name.result" "$out/$name.log" passed "$(cat "$out/$name.seconds" 2>/dev/null || echo 0)"
done
junit_write "$report" checks
