#!/usr/bin/env bash
# Fails when a C or C++ source of the repository is not formatted by the
# project's .clang-format (run `scripts/check-format.sh --fix` to format).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c' '*.hpp')
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/vq-format.$$; then
  grep -m 20 'error:' /tmp/vq-format.$$ || true
  rm -f /tmp/vq-format.$$
  echo "check-format: some files are not formatted; run scripts/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/vq-format.$$
