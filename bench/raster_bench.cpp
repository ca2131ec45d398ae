// Rasterising the sample documents of bench/data/raster (written by
// tools/raster-compare/make_samples.mjs in the renderers' shapes):
//   cmake --build build --target raster_bench && build/raster_bench
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "charts/raster/rasterize_svg.h"

namespace {

std::string sample(const char* name) {
  std::ifstream in(std::string(TARN_SOURCE_DIR) + "/bench/data/raster/" + name + ".svg",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void rasterize(benchmark::State& state, const char* name) {
  const std::string svg = sample(name);
  if (svg.empty()) {
    state.SkipWithError("sample missing");
    return;
  }
  std::size_t png_bytes = 0;
  for (auto _ : state) {
    auto png = tarn::charts::rasterize_svg(svg);
    if (!png) {
      state.SkipWithError(png.error().message().c_str());
      return;
    }
    png_bytes = png->size();
    benchmark::DoNotOptimize(png->data());
  }
  state.counters["svg_bytes"] = static_cast<double>(svg.size());
  state.counters["png_bytes"] = static_cast<double>(png_bytes);
}

BENCHMARK_CAPTURE(rasterize, chart, "chart")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rasterize, ranking, "ranking")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rasterize, heatmap, "heatmap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rasterize, map, "map")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
