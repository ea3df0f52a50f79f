#!/usr/bin/env bash
# End-to-end tests of the whole application in its real webview: the built
# tessaline driven by WebKitWebDriver under Xvfb, inside a D-Bus session of
# its own (single instance runs over the session bus).
#   tests/e2e/run.sh REPORT.xml
set -euo pipefail
cd "$(dirname "$0")/../.."
report=${1:?usage: tests/e2e/run.sh REPORT.xml}
if [[ ! -x build/native/app/tessaline ]]; then
  echo "e2e: build/native/app/tessaline was not built (make build)" >&2
  exit 1
fi
mkdir -p "$(dirname "$report")"
export NO_AT_BRIDGE=1
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" \
  node --test --test-concurrency=1 \
  --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination="$report" \
  tests/e2e/*.test.mjs
