#!/usr/bin/env bash
# Installs Tessaline into a temporary prefix as `make install` does, then
# checks what the desktop reads: the executable, a valid desktop entry that
# opens the project and stitch-document types, the icons, and that a
# ".tessal" file is known as a Tessaline stitch document.
#   tests/install/install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
for tool in desktop-file-validate xdg-mime update-mime-database; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED desktop_install: $tool is not installed"
    exit 77
  fi
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "desktop_install: $*" >&2; exit 1; }
id=com.harlowen.tessaline
[[ -x $prefix/bin/tessaline ]] || fail "no executable in $prefix/bin"
entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -q '^Exec=tessaline %F$' "$entry" || fail "Exec does not take files"
grep -q '^MimeType=.*application/x-tessaline-project;.*application/x-tessaline-stitch;' "$entry" || fail "MimeType lacks the document types"
for size in 32x32 128x128 256x256; do
  [[ -s $prefix/share/icons/hicolor/$size/apps/$id.png ]] || fail "no $size icon"
done
[[ -s $prefix/share/icons/hicolor/scalable/apps/$id.svg ]] || fail "no scalable icon"

# The file type as the desktop sees it, from the installed shared-mime-info only.
printf 'RIZODU1\0' > "$prefix/Rose.tessal"
printf 'RIZODU1\0' > "$prefix/Rose.kiv"
export XDG_DATA_HOME=$prefix/share XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CURRENT_DESKTOP=GNOME
stitch=$(xdg-mime query filetype "$prefix/Rose.tessal")
project=$(xdg-mime query filetype "$prefix/Rose.kiv")
[[ $stitch == application/x-tessaline-stitch ]] || fail ".tessal is $stitch"
[[ $project == application/x-tessaline-project ]] || fail ".kiv is $project"
echo "desktop_install: installed and registered under $prefix"
