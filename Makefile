# The two commands: `make run` and `make test`.
PRESET ?= default
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2

.PHONY: run test deps configure build clean fuzz

deps:
	@scripts/deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD_DIR)

run: build
	@scripts/run-app $(BUILD_DIR)

# Builds the fuzz programs with clang (build-fuzz/) and runs each for FUZZ_SECONDS, FUZZ_JOBS at once.
fuzz:
	@scripts/deps fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf $(BUILD_DIR) build-fuzz
