# Wraps CMake: `make` builds, `make run` formats the bundled example, `make test` builds
# with g++ and with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
# Every build first installs the Debian packages it needs when some are missing, so `make run`
# and `make test` are the whole set-up on a fresh machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all prerequisites build build-asan run test test-gcc test-asan install package bench \
        fuzz tsan clean

all: build

prerequisites:
	@bash tools/install-prerequisites

build: prerequisites
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DBOXGRID_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

build-asan: prerequisites
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 -DBOXGRID_WERROR=ON \
	  -DBOXGRID_SANITIZE=ON -DBOXGRID_FUZZ=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@sh examples/show.sh $(BUILD)

test-gcc: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

test: test-gcc test-asan

# The programs, manual pages, bash completion, README and examples under PREFIX (inside
# DESTDIR when it is set), by CMake's install rules.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, $(BUILD)/boxgrid_VERSION_ARCH.deb, by CPack.
package: build
	cmake --build $(BUILD) --target package

# Every fuzz target for FUZZ_SECONDS (default 60) seconds, in parallel where cores allow.
FUZZ_SECONDS ?= 60
fuzz: build-asan
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run_fuzzers.sh $(ASAN_BUILD)/bin

# The tests of the worker threads, and two large tables written on them, under
# ThreadSanitizer (clang, build-tsan/).
TSAN_BUILD ?= build-tsan
tsan: prerequisites
	@test -f $(TSAN_BUILD)/CMakeCache.txt || cmake -S . -B $(TSAN_BUILD) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DBOXGRID_WERROR=ON \
	  -DBOXGRID_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target boxgrid boxgrid_common_tests \
	  boxgrid_formatter_tests boxgrid_extractor_tests cellpull
	python3 bench/gen_inputs.py >/dev/null
	TSAN_OPTIONS=halt_on_error=1 sh tools/tsan-check $(TSAN_BUILD)/bin bench/data

BENCH_BUILD ?= build-bench
BENCH_ARGS  ?=

# Release build of both programs, then the benchmark tables (see bench/README.md).
bench: prerequisites
	@test -f $(BENCH_BUILD)/CMakeCache.txt || cmake -S . -B $(BENCH_BUILD) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DBOXGRID_WERROR=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target boxgrid cellpull
	bench/install-tools
	python3 bench/run_bench.py --bin-dir $(abspath $(BENCH_BUILD))/bin $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(TSAN_BUILD)
