# The two everyday commands are `make test` and `make demo`.
BUILD   ?= build
ASAN    ?= build-asan
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench asan fuzz fuzz-check install clean docs

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan: deps
	@cmake -S . -B $(ASAN) -DGEO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

docs: build
	@scripts/docs.sh $(BUILD)

fuzz: deps
	@CXX=clang++ cmake -S . -B build-fuzz -DGEO_FUZZ=ON -DGEO_TESTS=OFF -DGEO_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

# A few seconds of each fuzzer from an empty corpus; fails on the first crash
# or hang (the long runs keep their corpus in build-fuzz/corpus-*).
fuzz-check: fuzz
	@for f in build-fuzz/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  echo "$$f"; \
	  "$$f" -max_total_time=$(or $(FUZZ_SECONDS),5) -timeout=10 -artifact_prefix=build-fuzz/ >/dev/null 2>&1 \
	    || { echo "$$f failed; rerun it to see the report"; exit 1; }; \
	done

install: build
	@cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) $(ASAN) build-fuzz
