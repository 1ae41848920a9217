#!/usr/bin/env bash
# Runs a fuzz target for longer than its smoke test does.
# Usage: tools/fuzz.sh NAME [SECONDS] [libFuzzer options...]
#   tools/fuzz.sh prefs 600
#   tools/fuzz.sh prefs 3600 -jobs=8 -workers=8
# Builds fuzz_NAME in the sanitizer build. Inputs that found new paths go to
# build/asan/tests/fuzz/corpus/NAME, crashing inputs to build/asan/tests/fuzz/;
# the committed seeds in tests/fuzz/corpus/NAME are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  echo "usage: tools/fuzz.sh NAME [SECONDS] [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))

cmake --preset asan >/dev/null
cmake --build build/asan --target "fuzz_$name"

out=build/asan/tests/fuzz
mkdir -p "$out/corpus/$name"
dict=()
if [ -f "tests/fuzz/$name.dict" ]; then
  dict=("-dict=tests/fuzz/$name.dict")
fi
exec "$out/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/" \
  "${dict[@]}" "$@" "$out/corpus/$name" "tests/fuzz/corpus/$name"
