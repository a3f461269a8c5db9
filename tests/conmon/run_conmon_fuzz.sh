#!/usr/bin/env bash
# Builds one ConMon decoder fuzzer with clang (libFuzzer, ASan, UBSan) from
# the library's C sources and runs it.
# Usage: run_conmon_fuzz.sh <source dir> <work dir> <seconds> <target>
#   target: fuzz_ConmonControl or fuzz_ConmonPlatform (a .cpp and .seeds here)
# Exit 77 (skipped) when clang or its fuzzer runtime is missing.
set -uo pipefail
src=$1
work=$2
seconds=$3
target=$4

clangxx=$(command -v clang++ || true)
clangc=$(command -v clang || true)
if [ -z "$clangxx" ] || [ -z "$clangc" ]; then
  echo "SKIP: clang is not installed; the ConMon fuzzers need clang's libFuzzer"
  exit 77
fi

mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts" "$work/obj" || exit 1
exe=$work/$target
san=(-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
inc=(-I "$src/dante/conmon" -I "$src/dante/base" -I "$src/platform/posix")
# The wire layer and the few base helpers it calls; no sockets, no environment.
csources=("$src"/dante/conmon/conmon_control_*.c "$src"/dante/conmon/conmon_message.c
          "$src"/dante/conmon/conmon_platform_*.c "$src"/dante/conmon/conmon_subscription*.c
          "$src/dante/base/aud_string.c" "$src/dante/base/aud_socket_address.c" "$src/dante/base/aud_ipv4.c"
          "$src/dante/base/aud_error_system.c")
objects=()
san_c=("${san[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}")
: >"$work/build.log"
for c in "${csources[@]}"; do
  o=$work/obj/$(basename "$c" .c).o
  if ! "$clangc" -std=gnu11 "${san_c[@]}" "${inc[@]}" -c "$c" -o "$o" 2>>"$work/build.log"; then
    echo "fuzzer build failed:"; cat "$work/build.log"; exit 1
  fi
  objects+=("$o")
done
if ! "$clangxx" -std=c++17 "${san[@]}" "${inc[@]}" "$src/tests/conmon/$target.cpp" \
     "$src/platform/posix/HostLookup-linux.cpp" "${objects[@]}" -o "$exe" 2>>"$work/build.log"; then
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
done < "$src/tests/conmon/$target.seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$work/fuzz.log"
  echo "fuzzer failed (exit $rc); inputs in $work/artifacts"
  exit 1
fi
grep -v '^#[0-9]' "$work/fuzz.log" | tail -n 20
echo "fuzzer: no crash, leak or sanitizer report in ${seconds} s"
