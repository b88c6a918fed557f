#!/usr/bin/env bash
# Checks that every tracked C++ source and header is formatted as .clang-format
# says; prints the first differences and fails otherwise. Changes nothing: run
# `bash scripts/check-format.sh --fix` to format the files in place.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends clang-format
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
  head -n 40 "$report" >&2
  echo "format: files above differ from .clang-format (fix: bash scripts/check-format.sh --fix)" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
