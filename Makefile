# The two set-up commands: `make run` and `make test`. Both install what is missing first.
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps deps-build configure build test unit sanitize asan tsan fuzz tidy run package \
	install uninstall clean

all: build

deps:
	@scripts/install-deps test

deps-build:
	@scripts/install-deps build

# Configures a preset's build directory once; later builds re-run CMake only when needed.
configure-%: deps
	@[ -f build/$*/build.ninja ] || cmake --preset $* >/dev/null

# The package build needs only what the program needs: no test tool chain.
configure-package: build/package/build.ninja
	@:
build/package/build.ninja: | deps-build
	cmake --preset package >/dev/null

build: configure-$(PRESET)
	cmake --build $(BUILD)

# Every test: unit and real-window tests, then the sanitizer builds, then short fuzz runs.
test: unit sanitize fuzz

unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize: asan tsan

# The sanitizer builds run every test, the real-window runs too: SDL's own libraries are not
# instrumented, yet they pass cleanly, and the window thread is the one most worth checking.
# Their test presets carry the sanitizer options.
asan tsan: %: configure-%
	cmake --build --preset $*
	ctest --preset $* -j $(JOBS)

fuzz: configure-fuzz
	cmake --build build/fuzz --target fuzzers
	scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# The checks of .clang-tidy over every source in src/, with the default build's commands; any
# warning fails it.
tidy: build
	run-clang-tidy-14 -p $(BUILD) -j $(JOBS) -quiet '/src/.*\.cpp$$'

run: build
	scripts/make-demo $(BUILD) build/demo
	cd build/demo && exec ../../$(BUILD)/bakeUI

# The Debian package, hardened and repeatable: build/package/bakeui_<version>_<arch>.deb.
package: configure-package
	cmake --build build/package
	cd build/package && cpack -G DEB

# The same build installed into $(DESTDIR)$(PREFIX), and every file of it removed again. The
# install test points INSTALL_BUILD at a build of its own.
INSTALL_BUILD ?= build/package
install: $(INSTALL_BUILD)/build.ninja
	cmake --build $(INSTALL_BUILD)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --prefix "$(PREFIX)"

uninstall: $(INSTALL_BUILD)/build.ninja
	cmake --build $(INSTALL_BUILD)
	DESTDIR="$(DESTDIR)" cmake -DBUILD_DIR=$(INSTALL_BUILD) -DPREFIX="$(PREFIX)" \
	  -P cmake/uninstall.cmake

clean:
	rm -rf build
