#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, replays every input that once
# failed (fuzz/regressions/), then fuzzes each target for a bounded time from
# its seeds (fuzz/corpus/). A crash, a sanitizer finding or a broken check fails
# the run and leaves the input in build-fuzz/findings/<target>/; once the fault
# is fixed, check that input in under fuzz/regressions/<target>/.
#
# Usage: bash scripts/fuzz.sh [seconds per target, default 60] [target...]
# New inputs that reach new code are kept in build-fuzz/corpus/<target>/, so
# later runs go on from there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(json_records date_recognition readings lang_pack); fi

source scripts/build-env.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${cmake_common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFISCORA_BUILD_FUZZ=ON -DFISCORA_SANITIZE=address,undefined -DFISCORA_BUILD_GUI=OFF \
  -DFISCORA_BUILD_TESTS=OFF -DFISCORA_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="halt_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for t in "${targets[@]}"; do
  exe=build-fuzz/fuzz/fuzz_$t
  findings=build-fuzz/findings/$t
  mkdir -p "build-fuzz/corpus/$t" "$findings"
  dict=fuzz/dict/$t.dict
  [ -f "$dict" ] || dict=fuzz/dict/json.dict
  if [ -d "fuzz/regressions/$t" ]; then
    echo "== $t: inputs that once failed"
    # Named one by one, libFuzzer runs each input whole, however long.
    find "fuzz/regressions/$t" -type f -print0 | sort -z |
      xargs -0 -r "$exe" -artifact_prefix="$findings/"
  fi
  echo "== $t: fuzzing for $seconds s"
  "$exe" "build-fuzz/corpus/$t" "fuzz/corpus/$t" -dict="$dict" -max_len=8192 -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/"
done
echo "fuzzing: ${#targets[@]} targets, no finding"
