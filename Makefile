# The two everyday commands are `make test` and `make demo`.
BUILD   ?= build
ASAN    ?= build-asan
TSAN    ?= build-tsan
FUZZ    ?= build-fuzz
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

# The build says what it builds per target, not per file, and the make that
# CMake runs below this one does not announce its folders.
MAKEFLAGS += --no-print-directory
QUIET_BUILD = -DCMAKE_RULE_MESSAGES=OFF

# The package sets (scripts/install-deps.sh) each target needs; a target's
# setting also holds for the deps and build steps it runs first.
SETS = build
test asan tsan: SETS = build test
bench: SETS = build bench
fuzz fuzz-check: SETS = build fuzz
package: SETS = build package

.PHONY: all deps configure build programs installable test demo bench asan tsan fuzz fuzz-check install package clean docs

all: build

deps:
	@scripts/install-deps.sh $(SETS)

configure: deps
	@cmake -S . -B $(BUILD) $(QUIET_BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The programs alone, for the demo; with their manual pages and package
# files, for the install and the package.
programs installable: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $@

test: build
	@scripts/run-tests.sh $(BUILD) $(JOBS)

asan: deps
	@cmake -S . -B $(ASAN) -DGEO_SANITIZE=ON $(QUIET_BUILD) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@scripts/run-tests.sh $(ASAN) $(JOBS)

# ThreadSanitizer: the tests, then a screening of 100,000 rows x 20 columns
# on every core (scripts/tsan-run.sh); any report fails the target.
tsan: deps
	@cmake -S . -B $(TSAN) -DGEO_TSAN=ON $(QUIET_BUILD) >/dev/null
	@cmake --build $(TSAN) -j $(JOBS)
	@TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/scripts/tsan.supp" scripts/run-tests.sh $(TSAN) $(JOBS)
	@TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/scripts/tsan.supp" scripts/tsan-run.sh $(TSAN)

demo: programs
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

docs: programs
	@scripts/docs.sh $(BUILD)

fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ) -DGEO_FUZZ=ON -DGEO_TESTS=OFF -DGEO_BENCH=OFF $(QUIET_BUILD) >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

# A few seconds of each fuzzer from an empty corpus; fails on the first crash
# or hang (the long runs keep their corpus in build-fuzz/corpus-*).
fuzz-check: fuzz
	@for f in $(FUZZ)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  echo "$$f"; \
	  "$$f" -max_total_time=$(or $(FUZZ_SECONDS),5) -timeout=10 -artifact_prefix=$(FUZZ)/ >/dev/null 2>&1 \
	    || { echo "$$f failed; rerun it to see the report"; exit 1; }; \
	done

install: installable
	@cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

# The Debian package of the programs, checked by lintian.
package: installable
	@scripts/package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ)
