#!/usr/bin/env bash
# Runs each libFuzzer target of the fuzz build for a bounded time, seeded
# from tests/fuzz/<target>/ where that folder exists. A crash fails the suite
# and leaves its input in build/fuzz-findings/.
set -uo pipefail
cd "$(dirname "$0")/.."
report=$1
seconds=${FUZZ_SECONDS:-15}
findings=build/fuzz-findings
mkdir -p "$findings"
cases=""
failures=0
count=0
while IFS= read -r target; do
  name=$(basename "$target")
  work=build/fuzz-corpus/$name
  mkdir -p "$work"
  seeds=()
  [[ -d tests/fuzz/$name ]] && seeds+=("tests/fuzz/$name")
  count=$((count + 1))
  if "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$findings/$name-" "$work" "${seeds[@]}" >"build/fuzz-corpus/$name.log" 2>&1; then
    echo "fuzz $name: ${seconds}s, no finding"
    cases+="<testcase classname=\"fuzz\" name=\"$name\"/>"
  else
    echo "fuzz $name: FAILED, see build/fuzz-corpus/$name.log"
    tail -30 "build/fuzz-corpus/$name.log"
    failures=$((failures + 1))
    cases+="<testcase classname=\"fuzz\" name=\"$name\"><failure message=\"fuzzer finding\"/></testcase>"
  fi
done < <(find build/fuzz -type f -executable -name '*_fuzz' | sort)
echo "<?xml version=\"1.0\"?><testsuites><testsuite name=\"fuzz\" tests=\"$count\" failures=\"$failures\">$cases</testsuite></testsuites>" >"$report"
((failures == 0))
