# Front door: `make test` and `make run` (see README.md).
JOBS ?= $(shell nproc)
TEST_DIR := build/test
# The optimised build without sanitizers runs the cases too slow for the sanitizers and the
# checks that play the program (CTest label "release"), and every unit test program again
# (label "unit"): the optimiser's changes to the game are tested as a player gets them.
RELEASE_TEST_DIR := build/test-release
RELEASE_TEST_LABELS := '^(release|unit)$$'
# Most release entries play the game in real time; `RELEASE_TEST_JOBS` sets how many run at once.
RELEASE_TEST_JOBS ?= $(JOBS)
RELEASE_DIR := build/release
# The libFuzzer targets: clang, sanitizers, no test programs.
FUZZ_DIR := build/fuzz
SECONDS ?= 10

.PHONY: test test-sanitized test-sanitizer-suite test-release build-test-release test-release-label run run-level deps build-test build-release bench screenshot fuzz fuzz-run fuzz-replay clean

deps:
	@tools/install-deps.sh

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON -DQUARNEL_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# The sanitizer suite and the release label run side by side once the sanitizer build is done:
# the sanitizer suite's entries leave cores idle (waits on windows and programs, a long entry
# at its end) that the release build and its entries fill. The label beside the compile (the
# release build first) saved minutes but `front_end_demo_check` then failed two runs in four
# (the machine never turned into the jet after the walk): until that is found, this order.
# Each phase's output is printed whole when it ends.
test: build-test
	$(MAKE) --no-print-directory -j2 --output-sync=target test-sanitized test-release

test-sanitizer-suite: build-test
	$(MAKE) --no-print-directory test-sanitized

test-sanitized:
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

build-test-release: deps
	cmake -S . -B $(RELEASE_TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=ON
	cmake --build $(RELEASE_TEST_DIR) -j $(JOBS)

test-release-label:
	cd $(RELEASE_TEST_DIR) && ctest --output-on-failure -j $(RELEASE_TEST_JOBS) -L $(RELEASE_TEST_LABELS)

test-release: build-test-release
	$(MAKE) --no-print-directory test-release-label

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The sample world's settings skip the front end (its tests load the level straight away):
# `make run` starts the game as a player meets it (disclaimer, title, menus, the mission
# chosen), `make run-level` straight in the level. The switch is [FrontEnd] BypassFrontEnd
# in the game folder's data/gamevars.ini.
GAMEVARS := $(RELEASE_DIR)/data/gamevars.ini

run: build-release
	sed -i 's/BypassFrontEnd = <int> 1/BypassFrontEnd = <int> 0/' $(GAMEVARS)
	cd $(RELEASE_DIR) && ./quarnel

run-level: build-release
	sed -i 's/BypassFrontEnd = <int> 0/BypassFrontEnd = <int> 1/' $(GAMEVARS)
	cd $(RELEASE_DIR) && ./quarnel

# The README's picture of the sample level, made from the release program on Xvfb.
screenshot: build-release
	python3 tools/screenshot.py $(RELEASE_DIR)/quarnel docs/images/level.png

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=ON
	cmake --build build/bench -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DQUARNEL_FUZZ=ON -DQUARNEL_SANITIZE=ON -DQUARNEL_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Every fuzz target for SECONDS seconds on a copy of its seeds, JOBS at a time.
fuzz-run: fuzz
	tools/fuzz_run.py $(FUZZ_DIR) $(SECONDS) -j $(JOBS)

# The fuzz targets built by the sanitizer test build with a replay main instead of libFuzzer
# (gcc is enough), each run once over its seeds: compile, link and seeds checked under ASan
# and UBSan. Switches QUARNEL_FUZZ_REPLAY on in the test build, where it stays.
fuzz-replay: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON -DQUARNEL_TESTS=ON -DQUARNEL_FUZZ_REPLAY=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target quarnel_fuzz_replay_all
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) -L fuzz_replay

clean:
	rm -rf build
