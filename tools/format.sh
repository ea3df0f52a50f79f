#!/usr/bin/env bash
# Formats the tree: C++ with clang-format (.clang-format), the page and the
# scripts with Prettier and its Svelte plugin (web/prettier.config.js).
#   tools/format.sh           rewrite every file in place
#   tools/format.sh --check   change nothing; list the files that differ and fail
# Every file git knows of or would add is taken; data files are left alone.
set -uo pipefail
cd "$(dirname "$0")/.."
check=false
[[ ${1:-} == --check ]] && check=true

tracked() { git ls-files --cached --others --exclude-standard -- "$@"; }
mapfile -t cpp < <(tracked '*.cpp' '*.h')
# Prettier runs in web/, where it finds its Svelte plugin, so the paths are taken from there.
mapfile -t page < <(tracked 'web/*.ts' 'web/*.svelte' 'web/*.js' 'web/*.mjs' 'web/*.cjs' 'web/*.css' 'web/*.html' \
  'tools/*.mjs' 'tools/*.mts' 'tests/e2e/*.mjs' | sed 's|^|../|')
jobs=$(nproc)
# Prettier keeps what it found formatted, by content, in build/, so a second run reads only changed files.
prettier() {
  mkdir -p build/checks
  (cd web && node_modules/.bin/prettier --config prettier.config.js --cache --cache-strategy content \
    --cache-location ../build/checks/prettier-cache "$@")
}

if ! $check; then
  status=0
  printf '%s\0' "${cpp[@]}" | xargs -0 -P "$jobs" -n 40 clang-format -i || status=1
  prettier --write --log-level warn "${page[@]}" || status=1
  exit $status
fi

# clang-format names every line that would change; one line per file is enough.
cpp_left=$(printf '%s\0' "${cpp[@]}" | xargs -0 -P "$jobs" -n 40 clang-format --dry-run -Werror 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
page_left=$(prettier --list-different "${page[@]}")
page_status=$?
if [[ -z $cpp_left && $page_status -eq 0 ]]; then
  echo "format: ${#cpp[@]} C++ files and ${#page[@]} page and script files are formatted"
  exit 0
fi
[[ -n $cpp_left ]] && printf 'not formatted: %s\n' $cpp_left
while read -r file; do
  [[ -n $file ]] && echo "not formatted: $([[ $file == ../* ]] && echo "${file#../}" || echo "web/$file")"
done <<<"$page_left"
((page_status > 1)) && echo "format: Prettier failed ($page_status)"
echo "format: tools/format.sh formats them"
exit 1
