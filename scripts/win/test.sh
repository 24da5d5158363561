#!/usr/bin/env bash
# Runs the whole test suite of the Windows build under Wine: CTest runs each test through
# build-win/wine-run.sh inside a virtual X display, where the windows are drawn by Wine's own
# platform with the system's fonts (Qt's offscreen platform on Windows knows no system font).
# Usage: test.sh [BUILD_DIR] [ctest arguments...]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-$here/build-win}" && pwd)
shift || true
# Wine starts its server and desktop once, in the display the tests use and with no pipe of
# CTest's, and keeps them to the end: a desktop started by a test would hold that test's output
# open and CTest would wait for it for ever.
cd "$build"
# On a loaded machine a window test under Wine can pass Qt Test's five minutes for one case;
# CTest's own limit still holds.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-600000}
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  ./wine-run.sh --server
  ./wine-run.sh cmd.exe /c exit </dev/null >/dev/null 2>&1
  ctest "$@"; rc=$?
  ./wine-run.sh --stop >/dev/null 2>&1
  exit $rc' sh --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
