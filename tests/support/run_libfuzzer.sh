#!/usr/bin/env bash
# Builds one decoder fuzzer with clang (libFuzzer, ASan, UBSan) and runs it.
# Usage: run_libfuzzer.sh <work dir> <seconds> <max input length, 0 for
#        libFuzzer's own> <seeds file or -> <fuzzer .cpp> [argument ...]
#   each further argument: -I<dir> an include folder; a .c file, built as C11
#   for the fuzzer; a .cpp file, linked in.
#   seeds file: one input a line in hex; # lines and empty lines are skipped.
# Exit 77 (skipped) when clang or its fuzzer runtime is missing.
set -uo pipefail
work=$1
seconds=$2
max_len=$3
seeds=$4
fuzzer=$5
shift 5

includes=()
csources=()
cxxsources=()
for arg in "$@"; do
  case $arg in
    -I*) includes+=("$arg") ;;
    *.c) csources+=("$arg") ;;
    *.cpp) cxxsources+=("$arg") ;;
    *) echo "run_libfuzzer.sh: what is $arg?"; exit 2 ;;
  esac
done

clangxx=$(command -v clang++ || true)
clangc=$(command -v clang || true)
if [ -z "$clangxx" ] || { [ ${#csources[@]} -gt 0 ] && [ -z "$clangc" ]; }; then
  echo "SKIP: clang is not installed; the fuzzers need clang's libFuzzer"
  exit 77
fi

name=$(basename "$fuzzer" .cpp)
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts" "$work/obj" || exit 1
exe=$work/$name
san=(-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined)
: >"$work/build.log"
objects=()
for c in "${csources[@]}"; do
  o=$work/obj/$(basename "$c" .c).o
  if ! "$clangc" -std=gnu11 "${san[@]}" -fsanitize=fuzzer-no-link "${includes[@]}" -c "$c" -o "$o" \
       2>>"$work/build.log"; then
    echo "fuzzer build failed:"; cat "$work/build.log"; exit 1
  fi
  objects+=("$o")
done
if ! "$clangxx" -std=c++17 "${san[@]}" -fsanitize=fuzzer "${includes[@]}" "$fuzzer" "${cxxsources[@]}" \
     "${objects[@]}" -o "$exe" 2>>"$work/build.log"; then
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
inputs=("$work/corpus")
if [ "$seeds" != "-" ]; then
  n=0
  while IFS= read -r line; do
    case $line in '#'*|'') continue ;; esac
    n=$((n + 1))
    printf '%b' "$(printf '%s' "$line" | sed 's/../\\x&/g')" > "$work/seeds/seed$n"
  done < "$seeds"
  inputs+=("$work/seeds")
fi
limits=()
[ "$max_len" -gt 0 ] && limits=(-max_len="$max_len")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${limits[@]}" -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "${inputs[@]}" >"$work/fuzz.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$work/fuzz.log"
  echo "fuzzer failed (exit $rc); inputs in $work/artifacts"
  exit 1
fi
grep -v '^#[0-9]' "$work/fuzz.log" | tail -n 20
echo "fuzzer: no crash, leak or sanitizer report in ${seconds} s"
