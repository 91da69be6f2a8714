# Front door for set-up, build, run and test on Debian 12.
#   make run ARGS="--game /path/to/disc1.cue"   install, build, start the game
#   make test                                   install, build, run every test
BUILD_DIR ?= build
SAN_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 5
ARGS ?=
BENCH_ARGS ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-sanitize bench clean format-check fuzz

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

# Every fuzz target under libFuzzer (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) for FUZZ_SECONDS each: `make fuzz FUZZ_SECONDS=600` for a long run.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
	  -DVQ_SANITIZE=ON -DVQ_WERROR=OFF -DVQ_FUZZ=ON -DVQ_FUZZ_SECONDS=$(FUZZ_SECONDS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target vq_fuzzers
	@cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS) --label-regex fuzz

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer (line
# tables only, which keeps the second build short).
test-sanitize: deps
	@cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVQ_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS)
	@cd $(SAN_DIR) && ctest --output-on-failure -j $(JOBS) --label-exclude bench

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR)
