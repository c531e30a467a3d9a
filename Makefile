# The two set-up commands: `make run` and `make test`. Both install what is missing first.
PRESET ?= default
BUILD := build/$(PRESET)

.PHONY: all deps configure build test unit run demo clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j4

run: build
	scripts/make-demo $(BUILD) build/demo
	cd build/demo && exec ../../$(BUILD)/bakeUI

clean:
	rm -rf build
