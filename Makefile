# The two commands: `make run` and `make test`.
PRESET ?= default
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# The programs a user runs: the main program, the break window program and lumivexctl. Building
# them builds what they load at run time too (the web module, the shared library); `make run`,
# `make install` and `make package` build these alone, not the test programs.
PROGRAM_TARGETS = lumivex lumivex-break lumivexctl

FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2

.PHONY: run test deps configure build clean fuzz bench install uninstall package

deps:
	@scripts/deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Every test, unit and end-to-end, runs on a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), so a use after free, an overflow or undefined behaviour fails the test that causes it.
# `make run` and `make bench` keep the normal build (build/). What users and developers build is built
# too, with warnings as errors: the programs optimised as `make run` builds them, with the bench's
# tools (build-optimised/, which tests of the run install, start and package), and the fuzz programs
# with clang (build-fuzz/; `make fuzz` runs them).
test:
	@scripts/deps test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@cmake --preset optimised >/dev/null
	@cmake --build --preset optimised -j $(JOBS) --target $(PROGRAM_TARGETS) lumivex_bench_tools
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-tests build-asan

run: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@scripts/run-app $(BUILD_DIR)

# Builds the fuzz programs with clang (build-fuzz/) and runs each for FUZZ_SECONDS, FUZZ_JOBS at once.
fuzz:
	@scripts/deps fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Builds the normal preset and measures the programs on a throw-away desktop: one table (bench/).
# `scripts/deps bench` adds the profilers used to find where time and memory go.
bench:
	@scripts/deps bench
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)
	@bench/run-bench.sh $(BUILD_DIR)

# `make install` puts the programs, the desktop entry (the lumivex: URL handler), icons and shared data
# under PREFIX (~/.local unless given: `sudo make install PREFIX=/usr/local`) from the normal build;
# `make uninstall` removes what the last install from it put. `make package` builds the Debian package
# ./lumivex_<version>_<arch>.deb for /usr (`sudo apt install ./lumivex_*.deb`).
PREFIX ?= $(HOME)/.local

install: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	@cmake --build $(BUILD_DIR) --target uninstall

package: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@cd $(BUILD_DIR) && cpack -B package >/dev/null
	@cp $(BUILD_DIR)/package/lumivex_*.deb .
	@ls lumivex_*.deb

clean:
	rm -rf $(BUILD_DIR) build-fuzz build-asan build-tsan build-optimised build-werror

# The thread checks, in a build folder of their own (`make asan` is another name for `make test`).
# Every test that starts a thread carries the CTest label "threads" (THREADS in lumivex_tests, LABELS
# elsewhere), end-to-end ones included; only the test programs that hold them are built
# (TSAN_TARGETS), so the label picks nothing else. The checked strstr is left out as in run-tests: it
# makes the speech client library take minutes over its long voice list.
TSAN_TARGETS ?= lumivex_platform_tests lumivex_platform_desktop_tests lumivex_platform_media_tests \
	lumivex_platform_media_e2e_tests lumivex_core_tests ZarvoFoundation_tests lumivex_model_tests \
	lumivex_activity_tests lumivex_breakhelper_tests lumivex_themes_web_tests lumivex-web lumivex_app_tests \
	lumivex_actions_e2e_tests
.PHONY: asan tsan

asan: test

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TARGETS)
	@TSAN_OPTIONS="$${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:intercept_strstr=0}:suppressions=$(CURDIR)/platform/testing/tsan.supp" \
		scripts/run-tests build-tsan -L threads
