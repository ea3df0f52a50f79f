#!/usr/bin/env bash
# Starts the editor, or says why it cannot.
set -euo pipefail
cd "$(dirname "$0")/.."
app=build/native/app/tessaline
if [[ ! -x "$app" ]]; then
  echo "run: $app was not built" >&2
  exit 1
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "     Start Tessaline from a desktop session, or under a virtual one: xvfb-run -a $app" >&2
  exit 1
fi
exec "$app" "$@"
