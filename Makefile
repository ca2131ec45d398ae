# Two entry points for a fresh Debian 12 machine: `make demo` and `make test`.
# Both install missing packages, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: demo test build setup bench clean package

setup:
	./scripts/setup-debian

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./scripts/demo $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target tarn tarn-mock tarn_bench_hello tarn_bench_json tarn_svg2png tarn_bench_linked tarn_charts_bench catalog_bench raster_bench
	./bench/run $(BUILD)

package: build
	cmake --build $(BUILD) -j $(JOBS) --target tarn_runtime_libraries
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
