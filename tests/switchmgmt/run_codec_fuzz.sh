#!/usr/bin/env bash
# Builds the codec fuzzer with clang (libFuzzer, ASan, UBSan) and runs it.
# Usage: run_codec_fuzz.sh <source dir> <work dir> <seconds>
# Exit 77 (skipped) when clang++ or its fuzzer runtime is missing.
set -uo pipefail
src=$1
work=$2
seconds=$3

clang=$(command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "SKIP: clang++ is not installed; the codec fuzzer needs clang's libFuzzer"
  exit 77
fi

mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts" || exit 1
exe=$work/fuzz_FrameCodec
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I "$src/switchmgmt")
if ! "$clang" "${flags[@]}" "$src/tests/switchmgmt/fuzz_FrameCodec.cpp" \
     "$src/switchmgmt/CFrameCodec.cpp" -o "$exe" 2>"$work/build.log"; then
  if grep -qi "libclang_rt.fuzzer\|cannot find.*fuzzer" "$work/build.log"; then
    echo "SKIP: clang's libFuzzer runtime is missing"
    cat "$work/build.log"
    exit 77
  fi
  echo "fuzzer build failed:"
  cat "$work/build.log"
  exit 1
fi

# Seed files from the hex lines, fresh each run.
rm -f "$work/seeds"/*
n=0
while IFS= read -r line; do
  case $line in '#'*|'') continue ;; esac
  n=$((n + 1))
  printf '%b' "$(printf '%s' "$line" | sed 's/../\\x&/g')" > "$work/seeds/seed$n"
done < "$src/tests/switchmgmt/fuzz_FrameCodec.seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$work/fuzz.log"
  echo "fuzzer failed (exit $rc); inputs in $work/artifacts"
  exit 1
fi
grep -v '^#[0-9]' "$work/fuzz.log" | tail -n 20
echo "fuzzer: no crash, leak or sanitizer report in ${seconds} s"
