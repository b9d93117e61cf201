# The two commands of the README, and the benchmarks.
#   make test   install what is missing, build with the sanitizers in build-test/, run every test
#   make run    install what is missing, build the release in build/, run the client's main job
#   make bench  build the release in build/ and run the benchmarks under bench/

JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: all setup test run bench configure-test configure-release build-test build-release clean format

all: build-release

setup:
	@tools/setup.sh

configure-test: setup
	cmake -S . -B build-test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DKELVANOR_SANITIZE=ON

configure-release: setup
	cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build-test: configure-test
	cmake --build build-test -j $(JOBS)

build-release: configure-release
	cmake --build build -j $(JOBS)

test: build-test
	ctest --test-dir build-test --output-on-failure -j $(JOBS)

run: build-release
	@echo "Kelvanor: the core library and its tests are built in build/."
	@echo "There is no client program yet, so there is nothing to start; 'make test' runs what exists."

bench: build-release
	@set -e; for b in build/bench/*_bench; do echo "== $$b"; "$$b" $(BENCH_ARGS); done

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build build-test
