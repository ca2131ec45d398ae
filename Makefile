# Two entry points for a fresh Debian 12 machine: `make demo` and `make test`.
# Both install missing packages, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
# The sanitizer build of the tests (`make test` after the normal run).
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS = -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# The libFuzzer build (`make fuzz`) and how long each target runs.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: demo test sanitize fuzz build setup bench clean package

setup:
	./scripts/setup-debian

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./scripts/demo $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) sanitize

# The unit and end-to-end tests, and a replay of every fuzz corpus, built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARN_FUZZERS=ON -DTARN_FUZZ_ENGINE=replay \
	  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target tarn_unit_tests tarn_e2e_tests tarn_fuzz_targets
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^keyring[.]|^chart_script_fixtures$$|^mcp[.]|^package[.]|_NOT_BUILT$$'

# Each fuzz target under libFuzzer for FUZZ_SECONDS seconds (clang).
fuzz: setup
	./scripts/setup-debian scripts/debian-packages.txt scripts/debian-packages-fuzz.txt
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARN_FUZZERS=ON -DTARN_FUZZ_ENGINE=libfuzzer \
	  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tarn_fuzz_targets
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target tarn tarn-mock tarn_bench_hello tarn_bench_json tarn_svg2png tarn_bench_linked tarn_charts_bench catalog_bench raster_bench
	./bench/run $(BUILD)

package: build
	cmake --build $(BUILD) -j $(JOBS) --target tarn_runtime_libraries
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
