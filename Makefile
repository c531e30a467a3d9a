# The two set-up commands: `make run` and `make test`. Both install what is missing first.
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps deps-build configure build test unit sanitize asan tsan fuzz tidy run package dist \
	install-build install uninstall installable clean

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
# cpack gives the archive's members the modes the umask leaves; 022 makes them dpkg-deb's.
package: configure-package
	cmake --build build/package
	cd build/package && umask 022 && cpack -G DEB

# The same build installed into $(DESTDIR)$(PREFIX), stripped as the package's program is, and
# every file of it removed again. Run as root (`sudo make install`), the build is brought up to
# date as the owner of the build directory, so that no root-owned file is left in it; a build
# that is not there yet is made first as a user (`make install-build`). The install test points
# INSTALL_BUILD at a build of its own.
INSTALL_BUILD ?= build/package
install-build: configure-package
	cmake --build $(INSTALL_BUILD)

install: installable
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --prefix "$(PREFIX)" --strip
	@$(give_back_manifest)

uninstall: installable
	DESTDIR="$(DESTDIR)" cmake -DBUILD_DIR=$(INSTALL_BUILD) -DPREFIX="$(PREFIX)" \
	  -P cmake/uninstall.cmake
	@$(give_back_manifest)

installable:
	@[ -f $(INSTALL_BUILD)/build.ninja ] || [ "$$(id -u)" != 0 ] || \
	  { echo "nothing is built in $(INSTALL_BUILD): run 'make install-build' first, as yourself" >&2; \
	    exit 1; }
	@[ -f $(INSTALL_BUILD)/build.ninja ] || $(MAKE) --no-print-directory install-build
	$(as_build_owner) cmake --build $(INSTALL_BUILD)

# setpriv takes the ids as numbers: the owner needs no name on this machine.
as_build_owner = $(if $(filter 0,$(shell id -u)),setpriv --reuid=$$(stat -c %u $(INSTALL_BUILD)) \
	--regid=$$(stat -c %g $(INSTALL_BUILD)) --clear-groups)
# An install writes the build's manifest; run as root, it goes back to the build's owner.
give_back_manifest = [ "$$(id -u)" != 0 ] || [ ! -f $(INSTALL_BUILD)/install_manifest.txt ] || \
	chown --reference=$(INSTALL_BUILD) $(INSTALL_BUILD)/install_manifest.txt

# The release tarball of the tracked tree and its SHA-256, the same bit for bit from any run:
# build/dist/bakeui-<version>.tar.gz.
dist:
	scripts/make-dist build/dist

clean:
	rm -rf build
