#!/usr/bin/env bash
# Checks a built package as Debian would: lintian reports no error, and the
# AppStream metainfo it carries validates.
#   tools/check-package.sh build/package/Tessaline_<version>_amd64.deb
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
# Warnings and notes are shown; only errors fail.
lintian --tag-display-limit 0 "$deb" | tee /dev/stderr | { ! grep -q '^E: '; } ||
  { echo "check-package: lintian reports errors" >&2; exit 1; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
echo "check-package: $(basename "$deb") passes lintian and appstreamcli"
