# Two entry points for a fresh Debian 12 machine: `make demo` and `make test`.
# Both install missing packages, configure and build first: the demo only
# what it runs, the tests everything.
BUILD ?= build
JOBS ?= $(shell nproc)
# The sanitizer build of the tests (`make test` after the normal run).
SANITIZE_BUILD ?= build-sanitize
# Line tables only: enough for the sanitizers' stack traces, and far less
# for the compiler to write than full debug information.
SANITIZE_FLAGS = -O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# The libFuzzer build (`make fuzz`) and how long each target runs. `make
# test` builds its targets too, without running them.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
# Optimised as fuzzing builds usually are, line tables for the reports.
FUZZ_OPTIMIZATION = -O1 -g1 -DNDEBUG
# Package lists of scripts/setup-debian: what building the program and the
# demo needs, what the tests add, and the clang build of the fuzz targets.
PACKAGES = scripts/debian-packages.txt
TEST_PACKAGES = $(PACKAGES) scripts/debian-packages-test.txt scripts/debian-packages-fuzz.txt
# What the demo runs: the program (with the chart module it opens) and the
# mock service.
DEMO_TARGETS = tarn tarn-charts tarn-mock
# A new build folder is generated for Ninja; one made earlier keeps the
# generator it was made with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: demo test sanitize fuzz fuzz-build build configure setup setup-test bench clean package

setup:
	./scripts/setup-debian $(PACKAGES)

setup-test:
	./scripts/setup-debian $(TEST_PACKAGES)

configure:
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Everything of the default build: the program, its tools, every test.
build: setup configure
	cmake --build $(BUILD) -j $(JOBS)

demo: setup configure
	cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	./scripts/demo $(BUILD)

test: setup-test
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) sanitize
	$(MAKE) fuzz-build

# The unit and end-to-end tests, and a replay of every fuzz corpus, built
# with AddressSanitizer and UndefinedBehaviorSanitizer. The end-to-end tests
# talk to the ordinary build's tarn-mock.
sanitize: setup-test configure
	cmake --build $(BUILD) -j $(JOBS) --target tarn-mock
	cmake -S . -B $(SANITIZE_BUILD) $(call generator,$(SANITIZE_BUILD)) -DCMAKE_BUILD_TYPE=Debug \
	  -DTARN_FUZZERS=ON -DTARN_FUZZ_ENGINE=replay -DTARN_MOCK_PROGRAM=$(abspath $(BUILD))/tarn-mock \
	  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target tarn_unit_tests tarn_e2e_tests tarn_fuzz_targets
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^keyring[.]|^chart_script_fixtures$$|^mcp[.]|^package[.]|_NOT_BUILT$$'

# The fuzz targets as libFuzzer programs, built with clang (built only).
fuzz-build: setup-test
	cmake -S . -B $(FUZZ_BUILD) $(call generator,$(FUZZ_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARN_FUZZERS=ON -DTARN_FUZZ_ENGINE=libfuzzer \
	  -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(FUZZ_OPTIMIZATION)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(FUZZ_OPTIMIZATION)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tarn_fuzz_targets

# Each fuzz target under libFuzzer for FUZZ_SECONDS seconds.
fuzz: fuzz-build
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: setup-test configure
	cmake --build $(BUILD) -j $(JOBS) --target tarn tarn-mock tarn_bench_hello tarn_bench_json tarn_svg2png tarn_bench_linked tarn_charts_bench catalog_bench raster_bench
	./bench/run $(BUILD)

# The .deb and its -dbgsym package, of what `cmake --install` lays out.
package: setup configure
	cmake --build $(BUILD) -j $(JOBS) --target tarn_package_contents
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
