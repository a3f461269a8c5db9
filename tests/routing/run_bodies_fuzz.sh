#!/usr/bin/env bash
# Builds the ARC body fuzzer with clang (libFuzzer, ASan, UBSan) and runs it.
# Usage: run_bodies_fuzz.sh <source dir> <work dir> <seconds>
# Exit 77 (skipped) when clang or its fuzzer runtime is missing.
set -uo pipefail
src=$1
work=$2
seconds=$3

clang=$(command -v clang || true)
clangxx=$(command -v clang++ || true)
if [ -z "$clang" ] || [ -z "$clangxx" ]; then
  echo "SKIP: clang is not installed; the body fuzzer needs clang's libFuzzer"
  exit 77
fi

mkdir -p "$work/corpus" "$work/obj" "$work/artifacts" || exit 1
exe=$work/fuzz_ArcBodies
san=(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g)
inc=(-I "$src/dante/routing" -I "$src/dante/base")
objs=()
: >"$work/build.log"
for c in dr_message dr_channel_bodies dr_flow_bodies dr_capabilities_body; do
  if ! "$clang" -std=gnu11 "${san[@]}" -fsanitize=fuzzer-no-link "${inc[@]}" -c "$src/dante/routing/$c.c" \
       -o "$work/obj/$c.o" 2>>"$work/build.log"; then
    echo "fuzzer build failed:"; cat "$work/build.log"; exit 1
  fi
  objs+=("$work/obj/$c.o")
done
if ! "$clangxx" -std=c++17 "${san[@]}" -fsanitize=fuzzer "${inc[@]}" "$src/tests/routing/fuzz_ArcBodies.cpp" \
     "${objs[@]}" -o "$exe" 2>>"$work/build.log"; then
  if grep -qi "libclang_rt.fuzzer\|cannot find.*fuzzer" "$work/build.log"; then
    echo "SKIP: clang's libFuzzer runtime is missing"
    cat "$work/build.log"
    exit 77
  fi
  echo "fuzzer build failed:"
  cat "$work/build.log"
  exit 1
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1402 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$work/fuzz.log"
  echo "fuzzer failed (exit $rc); inputs in $work/artifacts"
  exit 1
fi
grep -v '^#[0-9]' "$work/fuzz.log" | tail -n 20
echo "fuzzer: no crash, leak or sanitizer report in ${seconds} s"
