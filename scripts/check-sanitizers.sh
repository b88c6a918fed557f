#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers; any finding fails the run.
#
#   asan  build-asan/: everything with AddressSanitizer (leaks included) and
#         UndefinedBehaviorSanitizer, then every test.
#   tsan  build-tsan/: the test programs declared THREADED (label "threaded":
#         HTTP runner, call frame, stand-in service, ...) with ThreadSanitizer,
#         then their tests.
#
# Usage: bash scripts/check-sanitizers.sh [asan] [tsan]   (no argument: both)
# Suppressions for libraries outside the project are in tests/sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
supp=$root/tests/sanitizers
jobs=$(nproc)
checks=("$@")
if [ ${#checks[@]} -eq 0 ]; then checks=(asan tsan); fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
# ignore_noninstrumented_modules: see tests/sanitizers/tsan.supp.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp"

source scripts/build-env.sh
# What keeps these builds short from an empty compiler cache, without changing
# what is checked:
# - -O1 keeps the stacks of reports readable and the build short; -g1 keeps the
#   file and line of every frame of a report and leaves out the variables and
#   types, which make the objects several times larger and the links slow.
# - Unity builds: each library and test program compiles its sources a few at a
#   time in one translation unit, so the heavy headers (Qt, GoogleTest,
#   nlohmann-json) are parsed once per batch instead of once per file.
# - lld links the test programs, each with its sanitizer runtime, faster than ld.
configure() {
  local dir=$1
  shift
  local lld=()
  if command -v ld.lld >/dev/null; then lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld); fi
  cmake -S . -B "$dir" "${cmake_common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DFISCORA_BUILD_BENCH=OFF \
    -DCMAKE_UNITY_BUILD=ON "${lld[@]}" "$@"
}

for check in "${checks[@]}"; do
  case $check in
    asan)
      echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
      configure build-asan -DFISCORA_SANITIZE=address,undefined
      cmake --build build-asan -j"$jobs"
      ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs" --timeout 600
      ;;
    tsan)
      echo "== ThreadSanitizer: the threaded test programs"
      configure build-tsan -DFISCORA_SANITIZE=thread
      cmake --build build-tsan -j"$jobs" --target fiscora_threaded_tests
      ctest --test-dir build-tsan -L '^threaded$' --output-on-failure --no-tests=error \
        -j"$jobs" --timeout 600
      ;;
    *)
      echo "unknown check: $check (asan or tsan)" >&2
      exit 2
      ;;
  esac
done
