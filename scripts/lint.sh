#!/usr/bin/env bash
# Runs clang-tidy, with the checks chosen in .clang-tidy, over every source file
# of src/ and tools/; any finding fails the run. It reads the compile commands of
# a configured and built tree (generated sources included), build/ unless told.
#
# Usage: bash scripts/lint.sh [build dir] [file...]   (no file: all of src/ and tools/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; build first (bash scripts/test.sh)" >&2
  exit 2
fi
if ! command -v clang-tidy >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends clang-tidy
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp'); fi

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
# One clang-tidy per file, as many at once as there are cores; each file's
# report is kept apart so that reports never interleave.
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -I{} sh -c \
    'clang-tidy -p "$1" --quiet "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1 || echo "$2" >>"$3/failed"' \
    sh "$build" {} "$log"
if [ -s "$log/failed" ]; then
  sort "$log/failed" | while read -r f; do
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log/$(echo "$f" | tr / _).log" || true
  done
  echo "lint: findings in $(wc -l <"$log/failed") of ${#files[@]} files" >&2
  exit 1
fi
echo "lint: ${#files[@]} files, no finding"
