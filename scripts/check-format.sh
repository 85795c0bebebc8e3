#!/usr/bin/env bash
# Checks that the files listed in scripts/format-checked.txt are formatted as .clang-format says.
#   --fix  formats them in place instead of checking
#   --all  takes every tracked C++ source instead of the list
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
all=0
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 ;;
    --all) all=1 ;;
    *) echo "usage: $0 [--fix] [--all]" >&2; exit 2 ;;
  esac
done
if [ "$all" -eq 1 ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(grep -v -e '^#' -e '^[[:space:]]*$' scripts/format-checked.txt)
fi
if [ "$fix" -eq 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format says"
