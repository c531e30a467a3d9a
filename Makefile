# The two set-up commands: `make run` and `make test`. Both install what is missing first.
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test unit sanitize asan tsan fuzz run package clean

all: build

deps:
	@scripts/install-deps

# Configures a preset's build directory once; later builds re-run CMake only when needed.
configure-%: deps
	@[ -f build/$*/build.ninja ] || cmake --preset $* >/dev/null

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

run: build
	scripts/make-demo $(BUILD) build/demo
	cd build/demo && exec ../../$(BUILD)/bakeUI

# The Debian package from a release build: build/release/bakeui_<version>_<arch>.deb.
package: configure-release
	cmake --build build/release
	cd build/release && cpack -G DEB

clean:
	rm -rf build
