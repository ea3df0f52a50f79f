#!/usr/bin/env bash
# End-to-end tests of the whole application in its real webview: the built
# tessaline driven by WebKitWebDriver. Every test starts its application in a
# home folder, X display (Xvfb) and D-Bus session of its own (see harness.mjs),
# so the test files run side by side: one for every two cores, as each
# application keeps two processes busy (the shell and its web process), and
# at least two, as much of a test is spent waiting on its application.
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
# A file whose process never ends fails the run within the limit rather than
# holding CI until its own limit ends it.
exec timeout --kill-after=30 "${E2E_LIMIT_SECONDS:-1800}" node --test --test-concurrency="$files_at_once" \
  --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination="$report" \
  tests/e2e/*.test.mjs
