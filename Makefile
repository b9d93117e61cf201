# The two commands of the README, and the benchmarks.
#   make test   install what is missing, build with the sanitizers in build-test/, run every test
#   make run    install what is missing, build the client's release in build/, run it for a few seconds
#   make bench  build the release in build/ and run the benchmarks under bench/
#   make fuzz   build the fuzz targets with clang in build-fuzz/ and run each for a while
#               (FUZZ_SECONDS=60 each, FUZZ_JOBS at once, FUZZ_TARGETS="lexer parser ...")

JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_TARGETS ?=
FUZZ_CC ?= clang-14
FUZZ_CXX ?= clang++-14

.PHONY: all setup test run bench fuzz configure-test configure-release configure-fuzz build-test build-release \
	build-fuzz clean format

all: build-release

setup:
	@tools/setup.sh

# The tests also replay every fuzz target over its corpus, with the binaries of build-fuzz/.
configure-test: setup
	cmake -S . -B build-test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DKELVANOR_SANITIZE=ON \
		-DKELVANOR_FUZZ_DIR=$(CURDIR)/build-fuzz

configure-release: setup
	cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure-fuzz: setup
	cmake -S . -B build-fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DKELVANOR_FUZZ=ON \
		-DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)

build-test: configure-test
	cmake --build build-test -j $(JOBS)

build-fuzz: configure-fuzz
	cmake --build build-fuzz -j $(JOBS)

build-release: configure-release
	cmake --build build -j $(JOBS)

test: build-test build-fuzz
	ctest --test-dir build-test --output-on-failure -j $(JOBS)

# The client on the project's own game folder (build/bin/basevy), without a renderer: it
# runs frames for RUN_MSEC milliseconds through the frame loop and the 60 Hz tick, says what
# it did and quits. Without a display SDL's dummy video driver stands in.
RUN_MSEC ?= 3000
run: configure-release
	cmake --build build -j $(JOBS) --target kelvanor-client_x64
	@echo "== build/bin/kelvanor-client_x64 +set com_skipRenderer 1 +waitMsec $(RUN_MSEC) +quit"
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then export SDL_VIDEODRIVER=dummy; fi; \
		build/bin/kelvanor-client_x64 +set com_skipRenderer 1 +waitMsec $(RUN_MSEC) +quit

bench: build-release
	@set -e; for b in build/bench/*_bench; do echo "== $$b"; "$$b" $(BENCH_ARGS); done

fuzz: build-fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh build-fuzz $(FUZZ_TARGETS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build build-test build-fuzz
