# Front door: `make test` and `make run` (see README.md).
JOBS ?= $(shell nproc)
TEST_DIR := build/test
# The cases too slow for the sanitizers (CTest label "release") run in an optimised build.
RELEASE_TEST_DIR := build/test-release
RELEASE_TEST_PROGRAMS := Fenwold_tests quarnel
RELEASE_DIR := build/release

.PHONY: test test-release run deps build-test build-release bench clean

deps:
	@tools/install-deps.sh

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON -DQUARNEL_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-release

test-release: deps
	cmake -S . -B $(RELEASE_TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=ON
	cmake --build $(RELEASE_TEST_DIR) -j $(JOBS) --target $(RELEASE_TEST_PROGRAMS)
	cd $(RELEASE_TEST_DIR) && ctest --output-on-failure -j $(JOBS) -L release

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build-release
	cd $(RELEASE_DIR) && ./quarnel

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=ON
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
