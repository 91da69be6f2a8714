# Front door for set-up, build, run and test on Debian 12.
#   make run ARGS="--game /path/to/disc1.cue"   install, build, start the game
#   make test                                   install, build, run every test
BUILD_DIR ?= build
SAN_DIR ?= build-sanitize
FUZZ_SECONDS ?= 5
ARGS ?=
BENCH_ARGS ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure configure-sanitize build run test test-sanitize bench clean format-check fuzz

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/VantorQel $(ARGS)

format-check: deps
	@bash scripts/check-format.sh

test: build format-check
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --label-exclude bench
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --label-regex bench
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)

# Every benchmark, long enough to be steady and repeated: one line per figure
# with its median and spread. `make bench BENCH_ARGS="--filter software"`.
bench: build
	@python3 tools/run_benches.py $(BUILD_DIR) $(BENCH_ARGS)

# One clang build serves the fuzz targets and the sanitizer suite: Address-
# Sanitizer and UndefinedBehaviorSanitizer, line tables only, the libraries
# carrying libFuzzer's coverage, no benchmarks. Its libraries are compiled once
# for both.
configure-sanitize: deps
	@cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
	  -DVQ_SANITIZE=ON -DVQ_FUZZ=ON -DVQ_BENCH=OFF -DVQ_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  $(CMAKE_FLAGS) >/dev/null

# Every fuzz target under libFuzzer for FUZZ_SECONDS each, in the sanitizer
# build: `make fuzz FUZZ_SECONDS=600` for a long run.
fuzz: configure-sanitize
	@cmake --build $(SAN_DIR) -j $(JOBS) --target vq_fuzzers
	@cd $(SAN_DIR) && ctest --output-on-failure -j $(JOBS) --label-regex '^fuzz$$'

# The same suite under the sanitizers, in the fuzz targets' build: every test
# (each fuzz target replays its seeds and kept reproducers) but the fuzz runs,
# which `make fuzz` makes.
test-sanitize: configure-sanitize
	@cmake --build $(SAN_DIR) -j $(JOBS)
	@cd $(SAN_DIR) && ctest --output-on-failure -j $(JOBS) --label-exclude '^(bench|fuzz)$$'

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR) build-fuzz
