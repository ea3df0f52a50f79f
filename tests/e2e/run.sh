#!/usr/bin/env bash
# End-to-end tests of the whole application in its real webview: the built
# tessaline driven by WebKitWebDriver. Every test starts its application in a
# home folder, X display (Xvfb) and D-Bus session of its own (see harness.mjs),
# so the test files run side by side: one for every two cores, as each
# application keeps two processes busy (the shell and its web process), and
# at least two, as much of a test is spent waiting on its application. Files
# with a first line "// e2e: runs alone" run after the others, one at a time:
# those that time the application, which want an otherwise idle machine, and
# those that run their applications in network namespaces of their own, whose
# X servers would otherwise race the others' for display numbers.
#   tests/e2e/run.sh REPORT.xml
set -euo pipefail
cd "$(dirname "$0")/../.."
report=${1:?usage: tests/e2e/run.sh REPORT.xml}
if [[ ! -x build/native/app/tessaline ]]; then
  echo "e2e: build/native/app/tessaline was not built (make build)" >&2
  exit 1
fi
mkdir -p "$(dirname "$report")"
files_at_once=$(( $(nproc) / 2 > 2 ? $(nproc) / 2 : 2 ))
mapfile -t alone < <(grep -l '^// e2e: runs alone' tests/e2e/*.test.mjs)
mapfile -t together < <(grep -L '^// e2e: runs alone' tests/e2e/*.test.mjs)
# A test that hangs fails after ten minutes, and a file whose process never
# ends fails its phase within the limit, rather than holding CI until its own
# limit ends it.
run_files() {
  local at_once=$1 junit=$2; shift 2
  timeout --kill-after=30 "${E2E_LIMIT_SECONDS:-1800}" node --test --test-concurrency="$at_once" --test-timeout=600000 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$junit" "$@"
}
status=0
run_files "$files_at_once" "$report" "${together[@]}" || status=$?
run_files 1 "${report%.xml}-alone.xml" "${alone[@]}" || status=$?
exit $status
