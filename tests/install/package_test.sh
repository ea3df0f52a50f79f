#!/usr/bin/env bash
# Installs the built package with apt-get as a user would, starts Tessaline
# from its desktop entry under a virtual display, then removes the package
# and checks that nothing it installed is left. Changes the system, so it
# runs only as root and only when asked: make package-test.
#   tests/install/package_test.sh build/package/Tessaline_<version>_amd64.deb
set -euo pipefail
deb=$(realpath "${1:?usage: package_test.sh PACKAGE.deb}")
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED package_test: installing a package needs root"
  exit 77
fi
fail() { echo "package_test: $*" >&2; exit 1; }
dpkg-query -W tessaline >/dev/null 2>&1 && fail "tessaline is installed already; remove it first"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L tessaline)
entry=/usr/share/applications/com.harlowen.tessaline.desktop
[[ -x /usr/bin/tessaline && -f $entry ]] || fail "the executable or the desktop entry is missing"
[[ $(xdg-mime query default application/x-tessaline-project) == com.harlowen.tessaline.desktop ]] ||
  fail "the project type does not open with Tessaline"

# Started as the desktop starts it: by the entry, through GIO. The started
# process is told from any other Tessaline by the HOME of this test.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export PACKAGE_TEST_HOME=$home
HOME=$home XDG_RUNTIME_DIR=$home NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a bash -c '
  ours() {
    for pid in $(pgrep -x tessaline); do
      tr "\0" "\n" <"/proc/$pid/environ" 2>/dev/null | grep -qx "HOME=$PACKAGE_TEST_HOME" && echo "$pid"
    done
  }
  gio launch '"$entry"'
  for _ in $(seq 1 100); do
    pid=$(ours)
    if [[ -n $pid ]] && xwininfo -root -tree | grep -q "\"Tessaline\""; then
      echo "package_test: Tessaline started from its desktop entry"
      kill $pid
      exit 0
    fi
    sleep 0.2
  done
  pid=$(ours)
  [[ -n $pid ]] && kill $pid
  exit 1' || fail "Tessaline did not show its window when started from the desktop entry"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tessaline >/dev/null
left=()
while IFS= read -r path; do
  [[ -f $path || -L $path ]] && left+=("$path")
  [[ $path == */tessaline* && -d $path ]] && left+=("$path")
done <<<"$files"
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"
dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q 'config-files' && fail "configuration files are left"
echo "package_test: installed, started and removed without a trace"
