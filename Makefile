# Tessaline: the entry points. `make run` and `make test` do all the set-up.
SHELL := /bin/bash
export NODE_PATH := /usr/share/nodejs
TIMED := tools/timed.sh

.PHONY: deps build build-native build-wasm build-web build-asan build-fuzz run test bench manual-shots install package package-test clean

deps:
	@$(TIMED) "set-up" tools/deps.sh

build: deps
	@$(MAKE) --no-print-directory build-wasm build-web build-native

build-wasm:
	@cmake --preset wasm >/dev/null
	@$(TIMED) "WebAssembly build" cmake --build --preset wasm

build-web: build-wasm
	@node tools/account-config.mjs build/account
	@cd web && ../$(TIMED) "page build" npx vite build --logLevel warn

build-native: build-web
	@cmake --preset native >/dev/null
	@$(TIMED) "native build" cmake --build --preset native

# One clang build serves both the sanitizer tests and the fuzz targets.
build-asan:
	@cmake --preset asan >/dev/null
	@$(TIMED) "sanitizer and fuzz build" cmake --build --preset asan

build-fuzz:
	@cmake --preset fuzz >/dev/null
	@$(TIMED) "fuzz build" cmake --build --preset fuzz

run: build
	@tools/run.sh

test: build
	@$(MAKE) --no-print-directory build-asan
	@tools/run-tests.sh

bench: build
	@tools/run-bench.sh

# The manual's screenshots, taken anew from the built application in every language.
manual-shots: build
	@$(TIMED) "manual screenshots" node tests/e2e/manual-shots.mjs

# The executable, desktop entry, file types and icons under PREFIX (default ~/.local).
install: build
	@cmake --install build/native $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package (build/package/Tessaline_<version>_amd64.deb), checked by
# lintian and appstreamcli; package-test installs, starts and removes it (root).
package: build
	@$(TIMED) "package" cpack --config build/native/CPackConfig.cmake -B build/package
	@tools/check-package.sh build/package/Tessaline_*_amd64.deb

package-test: package
	@tests/install/package_test.sh build/package/Tessaline_*_amd64.deb

clean:
	rm -rf build
