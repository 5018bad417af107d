# KRO: the two commands a new machine needs are `make run` and `make test`.
BUILD_DIR ?= build
ARGS ?=
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build run test bench sanitize sanitize-asan sanitize-tsan clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Without ARGS, `make run` opens the example data shipped in examples/.
RUN_ARGS = $(if $(strip $(ARGS)),$(ARGS),-f examples/oscillator.dat -x 1 -y 2)

run: build
	./$(BUILD_DIR)/kro $(RUN_ARGS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 300

bench: build
	@./scripts/install-deps.sh --bench
	@set -e; for b in $(BUILD_DIR)/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen "$$b"; done

# The tests once more, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan, then the tests of the threaded
# libraries (core, plot, import, importsetup, platform) with ThreadSanitizer into
# build-tsan (not part of `make test`: long builds). Leaks are not reported:
# the toolkit's globals live to the end. The toolkit is not built with
# ThreadSanitizer; tests/tsan.supp lists the reports from inside it.
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer
TSAN_TESTS := core plot import importsetup platform
TSAN_LABELS := ^($(subst $(eval) ,|,$(strip $(TSAN_TESTS))))$$
# Left out: tests that start a child process. The toolkit starts it with
# clone(), and clang 14's ThreadSanitizer aborts in the child ("CHECK
# failed: tsan_rtl.cpp:234") before it can run anything.
TSAN_SKIP := ^(CoreMask|FtpClient)\.|^SavedCurves\.ReadBackBitForBit$$|^SaveFile\.TheLocksOfRunsThatWereKilledAreRemovedAndNoOther$$
# The tests run several times slower under the sanitizers, and on a busy
# machine slower still: each may run this many seconds (the ordinary build
# keeps its 120).
SANITIZE_TIMEOUT := 600

sanitize: sanitize-asan sanitize-tsan

sanitize-asan:
	@./scripts/install-deps.sh --sanitize
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKRO_BUILD_BENCH=OFF \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DKRO_TEST_TIMEOUT=$(SANITIZE_TIMEOUT) \
	  "-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)"
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure

sanitize-tsan:
	@./scripts/install-deps.sh --sanitize
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKRO_BUILD_BENCH=OFF \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DKRO_TEST_TIMEOUT=$(SANITIZE_TIMEOUT) \
	  "-DCMAKE_C_FLAGS=$(TSAN_FLAGS)" "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS)"
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(addprefix test_,$(TSAN_TESTS))
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1 history_size=4" \
	  ctest -j $(JOBS) -L '$(TSAN_LABELS)' -E '$(TSAN_SKIP)' --output-on-failure

clean:
	rm -rf $(BUILD_DIR)
