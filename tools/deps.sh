#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, and
# nothing twice: Debian packages that are missing, then the page's npm
# packages when the lock file changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # native toolchain and C++ libraries
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  # the compiler cache every preset compiles through (cmake/compiler-launcher.sh)
  ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libboost-dev libstb-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libssl-dev zlib1g-dev libbrotli-dev brotli
  libspdlog-dev uuid-dev libsecret-1-dev libfontconfig-dev libfreetype-dev libcurl4-openssl-dev
  libavahi-client-dev
  # the engine as WebAssembly, and the page
  emscripten node-acorn nodejs
  # the stitch-out film: the page's video encoders (H.264 needs -ugly and -bad)
  # and the films read back in tests (gst-discoverer-1.0, ffprobe)
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-plugins-base-apps ffmpeg
  # the native film encoder, where the page's encoder offers no codec
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # running the application in tests
  xvfb xauth webkit2gtk-driver dbus dbus-x11 at-spi2-core x11-utils
  # the desktop entry and file types of make install, and their test
  desktop-file-utils xdg-utils
  # the scripted file-chooser portal of the end-to-end tests
  python3-gi
  # closing the window as a window manager would (WM_DELETE_WINDOW), for the leave question
  python3-xlib
  # the LAN transfer tests: the openssl tool as the other TLS end, and
  # avahi-daemon in network namespaces of the tests' own (never started here)
  openssl avahi-daemon avahi-utils iproute2 util-linux
  # the manual's screenshots, compressed by make manual-shots
  pngquant
  # the worksheet: Arial-metric letters for its pages, and reading its PDFs back in tests
  fonts-liberation2 qpdf poppler-utils
  # printing goes through CUPS' lpr; the tests start a scheduler of their own
  cups-daemon cups-client cups-bsd
  # the C++ layout check of tools/format.sh
  clang-format
  # the account vault's tests: a keyring daemon of their own and its command-line
  # client; the two-factor set-up's QR code read back and its authenticator codes
  gnome-keyring libsecret-tools zbar-tools oathtool
  # make package: the Debian package's checks, and gio to start it from its desktop entry
  lintian appstream libglib2.0-bin
  # the font whose letters tools/export_satin_letters.py exports once
  fonts-dejavu-core python3-fonttools
  # the font-pack tests: reference zlib and bzip2, unzip -t on written backups
  libbz2-dev unzip
  # drawing import tests: icon themes to import, rsvg-convert and xmllint as
  # references, ezdxf to write and read DXF; potrace beside the tracer in make bench
  tango-icon-theme adwaita-icon-theme librsvg2-bin libxml2-utils python3-ezdxf potrace
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp=web/node_modules/.tessaline-lock
if [[ ! -f "$stamp" ]] || ! cmp -s web/package-lock.json "$stamp"; then
  echo "deps: npm ci in web/"
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
  cp web/package-lock.json "$stamp"
fi
