#!/usr/bin/env bash
# Benchmarks: the native Google Benchmark driver, then the same corpus in
# WebAssembly under Node (both and their ratio per case); the page's commit
# step and undo memory; the sealed container; the application's start-up.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/bench
if [[ -x build/native/engine/engine_bench ]]; then
  build/native/engine/engine_bench --benchmark_format=json --benchmark_out=build/bench/native.json \
    --benchmark_out_format=json --benchmark_min_time=0.2 | tail -n +1 >/dev/null
fi
node tools/wasm-bench.mjs build/wasm/engine/wasm/tessaline-engine.mjs build/bench/native.json
# The page's commit step and undo memory on a large traced design; the canvas
# tools' pointer-move previews, release commits and the knife path on it; the
# autosave of ten large tabs and a stitch-file tab's undo memory; the
# stitch-file editor on a 100,000-stitch DST.
(cd web && npx vitest bench --run stores/project/projectStore.bench.ts editor/tools/tools.bench.ts stores/recovery/sessionCost.bench.ts stores/stitchFile/stitchFileStore.bench.ts)
# The sidebar: a selection change to the properties panel, a catalogue search keystroke,
# nearest threads of 100 colours, the object list of 500 objects (in a DOM without layout).
(cd web && npx vitest bench --run editor/panels/panels.bench.ts)
# The manual: one search keystroke over the whole German manual (target: under 5 ms).
(cd web && npx vitest bench --run manual/manual.bench.ts)
# Image tracing: the trace worker's round trip for a 1,000 x 1,000 picture of eight colours, from the
# pixels sent to the unpacked regions (target: under 1 s).
(cd web && npx vitest bench --run import/traceWorker.bench.ts)
# Lettering: a 13-letter name at 20 mm (DejaVu Sans in fill and satin, the starter stitch font) from the text
# to the compiled plan in WebAssembly (target: under 100 ms), with parsing the font and checking the starter apart.
(cd web && npx vitest bench --run lettering/lettering.bench.ts)
# Native-only libraries: their own drivers, printed as they run.
if [[ -x build/native/document-codec/kiv_document_codec_bench ]]; then
  build/native/document-codec/kiv_document_codec_bench --benchmark_min_time=0.2
fi
# Two LAN transfer nodes in two processes on loopback (target: above 200 MB/s,
# a status query under 200 ms beside 100 unauthenticated connections).
if [[ -x build/native/lan-transfer/kiv_lan_transfer_bench ]]; then
  build/native/lan-transfer/kiv_lan_transfer_bench
fi
# Hand-off: a 100 MiB project from the send on one device to "pending" on the
# other, both in one process over loopback (target: under 2 s), and the
# receiver's peak memory for it (target: under 3 times the document).
if [[ -x build/native/app/app_tests ]]; then
  TESSALINE_BENCH=1 build/native/app/app_tests --gtest_filter='TransfersTest.Bench*:ReceiverTest.Bench*' | grep '^hand-off'
fi
# The account session's restore at start (read, refresh, bind, write) on a
# keyring daemon of its own and the account double (target: under 250 ms).
if [[ -x build/native/app/app_tests ]]; then
  TESSALINE_BENCH_BOUNDS=1 build/native/app/app_tests --gtest_filter='RestoreAtStart.*' | grep '^restore at start' ||
    echo "restore at start: over 250 ms (see app_tests --gtest_filter='RestoreAtStart.*')"
fi
# Start-up of the real application: process start to the first interactive frame, by stage.
if [[ -x build/native/app/tessaline ]]; then
  NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/startup-bench.mjs 5
  # The canvas: draw time of a 100,000-segment plan, pan and zoom cadence, the window's repaint ceiling.
  NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/canvas-bench.mjs
  # Export click to file on disk for a 100,000-stitch design, and the 256-pixel preview of 500 objects.
  NO_AT_BRIDGE=1 node tests/e2e/frame-bench.mjs
  # Worksheets: 3 and 512 pages painted and written by the page, the web process's peak memory, the dialog's save.
  NO_AT_BRIDGE=1 node tests/e2e/worksheet-bench.mjs
  # The sidebar in the real window: the object list of 500 objects (first paint, scrolling), a selection
  # change to the properties panel and a catalogue search keystroke, each to the painted frame.
  NO_AT_BRIDGE=1 node tests/e2e/panels-bench.mjs
  # A stitch tab's whole-design move of 100,000 stitches: arrow key to the painted frame.
  NO_AT_BRIDGE=1 node tests/e2e/player-move-bench.mjs
  NO_AT_BRIDGE=1 node tests/e2e/film-bench.mjs
  # The page's restore of a kept sign-in at start on gnome-keyring and the account double (target: under 250 ms).
  NO_AT_BRIDGE=1 node tests/e2e/account-bench.mjs 5
fi
