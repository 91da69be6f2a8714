# Front door for set-up, build, run and test on Debian 12.
#   make run ARGS="--game /path/to/disc1.cue"   install, build the game, start it
#   make editor                                 install, build the save editor
#   make test                                   install, build everything, run every test
BUILD_DIR ?= build
SAN_DIR ?= build-sanitize
FUZZ_SECONDS ?= 5
ARGS ?=
BENCH_ARGS ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure configure-sanitize build game run test test-sanitize bench clean format-check \
  fuzz fuzz-build release-suite bench-suite

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The game program and what it needs, without the tests and benchmarks, so a
# first start waits on a fraction of the whole build.
game: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target VantorQel

run: game
	./$(BUILD_DIR)/VantorQel $(ARGS)

# The save editor and the sample card it opens, without the game and the tests.
.PHONY: editor
editor: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vq_save_editor vq_sample_card

format-check: deps
	@bash scripts/check-format.sh

# The steps of `make test` run as one graph, several at a time: the format
# check beside the build, the sanitizer build's configure beside both, and
# the fuzz targets' build (at a lower priority) beside the benchmarks, which
# leave most cores idle while they wait on the window's 60 Hz. Each step
# still waits for the ones it needs, and the first that fails stops the rest.
test:
	@$(MAKE) --no-print-directory -j 3 TEST_GRAPH=1 fuzz

release-suite: build format-check
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --label-exclude bench

bench-suite: release-suite
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --label-regex bench

ifdef TEST_GRAPH
fuzz-build: release-suite
fuzz: bench-suite
endif

# Every benchmark, long enough to be steady and repeated: one line per figure
# with its median and spread. `make bench BENCH_ARGS="--filter software"`.
bench: build
	@python3 tools/bench/run_benches.py $(BUILD_DIR) $(BENCH_ARGS)

# One clang build serves the fuzz targets and the sanitizer suite: Address-
# Sanitizer and UndefinedBehaviorSanitizer, line tables only, the libraries
# carrying libFuzzer's coverage, no benchmarks. Its libraries are compiled once
# for both, lightly optimised (the whole-program runs of the suite spend
# their time there); test code stays unoptimised.
configure-sanitize: deps
	@cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
	  -DVQ_SANITIZE=ON -DVQ_FUZZ=ON -DVQ_BENCH=OFF -DVQ_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  $(CMAKE_FLAGS) >/dev/null

# Every fuzz target under libFuzzer for FUZZ_SECONDS each, in the sanitizer
# build: `make fuzz FUZZ_SECONDS=600` for a long run.
fuzz: fuzz-build
	@cd $(SAN_DIR) && ctest --output-on-failure -j $(JOBS) --label-regex '^fuzz$$'

fuzz-build: configure-sanitize
	@nice -n 10 cmake --build $(SAN_DIR) -j $(JOBS) --target vq_fuzzers

# The same suite under the sanitizers, in the fuzz targets' build: every test
# (each fuzz target replays its seeds and kept reproducers) but the fuzz runs,
# which `make fuzz` makes.
test-sanitize: configure-sanitize
	@cmake --build $(SAN_DIR) -j $(JOBS)
	@cd $(SAN_DIR) && ctest --output-on-failure -j $(JOBS) --label-exclude '^(bench|fuzz)$$'

# A program built here keeps its portable storage (settings, saves, mods'
# files) in $(BUILD_DIR)/userdata: that folder stays, the rest goes.
clean:
	rm -rf $(SAN_DIR) build-fuzz
	@if [ -d $(BUILD_DIR)/userdata ]; then \
	  echo "find $(BUILD_DIR) -mindepth 1 -maxdepth 1 ! -name userdata -exec rm -rf {} +"; \
	  find $(BUILD_DIR) -mindepth 1 -maxdepth 1 ! -name userdata -exec rm -rf {} +; \
	  echo "Kept $(BUILD_DIR)/userdata: the settings, saves and mods' files of $(BUILD_DIR)/VantorQel."; \
	else \
	  echo "rm -rf $(BUILD_DIR)"; rm -rf $(BUILD_DIR); \
	fi
