#!/usr/bin/env bash
# Builds and runs every test: the AddressSanitizer +
# UndefinedBehaviorSanitizer build, the plain build, and the thread tests
# under ThreadSanitizer.
#
# Each suite runs while the next build compiles: the tests spend most of
# their time waiting on timers, peers and namespaces, so on a machine with
# few cores the build fills the idle CPU. The build runs at the lowest
# priority, so a test that needs the CPU still gets it at once, and one
# suite's tests never run beside another's. A suite's output is printed
# whole when it ends.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen

presets=(asan default tsan)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
declare -A result

run_suite() { # preset: its tests, output to its log file
  ctest --preset "$1" -j "$(nproc)" --timeout 300 >"$logs/$1" 2>&1
}

finish_suite() { # preset pid: wait for its tests and print them
  wait "$2"
  local rc=$?
  echo "=== tests: $1"
  cat "$logs/$1"
  if [ "$rc" -eq 0 ]; then result[$1]=passed; else result[$1]="FAILED"; status=1; fi
}

echo "=== build: ${presets[0]}"
tools/build.sh "${presets[0]}" || { echo "build ${presets[0]} failed"; exit 1; }
for i in "${!presets[@]}"; do
  run_suite "${presets[$i]}" &
  pid=$!
  next=${presets[$((i + 1))]:-}
  if [ -n "$next" ]; then
    echo "=== build: $next (beside the ${presets[$i]} tests)"
    if ! nice -n 19 tools/build.sh "$next"; then
      echo "build $next failed"
      finish_suite "${presets[$i]}" "$pid"
      exit 1
    fi
  fi
  finish_suite "${presets[$i]}" "$pid"
done

echo "=== summary"
for p in "${presets[@]}"; do echo "$p: ${result[$p]}"; done
exit $status
