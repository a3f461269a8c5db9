#!/usr/bin/env bash
# Builds and runs every test: the plain build, the AddressSanitizer +
# UndefinedBehaviorSanitizer build, and the thread tests under
# ThreadSanitizer. The plain run comes last, so its CTest summary closes
# the output.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen

status=0
for preset in asan tsan default; do
  echo "=== build: $preset"
  tools/build.sh "$preset" || { echo "build $preset failed"; exit 1; }
done
[ -x tests/run-extra.sh ] && { tests/run-extra.sh || status=1; }
for preset in asan tsan default; do
  echo "=== tests: $preset"
  ctest --preset "$preset" -j "$(nproc)" --timeout 300 || status=1
done
exit $status
