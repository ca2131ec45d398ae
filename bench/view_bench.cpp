// The human view's cost on the largest document a person pages through: the
// command listing (every catalog operation), drawn at 120 columns. A run of
// `tarn commands` in the view pays this on top of the document itself.
#include <benchmark/benchmark.h>

#include <string>

#include "json/value.h"
#include "view/document_view.h"

namespace {

tarn::json::Value listing(int rows) {
  tarn::json::Array operations;
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    operations.push_back(tarn::json::Object{
        {"id", "publishing.publications.create" + n},
        {"command", "publishing publications create " + n},
        {"effect", i % 3 == 0 ? "read" : "write"},
        {"usage", "tarn publishing publications create --input request.json [--project slug] [--dry-run] " + n},
        {"description", "Create a publication for a connected account; returns the publication and its job " + n}});
  }
  return tarn::json::Object{{"contract", "tarn.commands.v1"}, {"operations", std::move(operations)}};
}

void BM_CommandListingView(benchmark::State& state) {
  const tarn::json::Value document = listing(static_cast<int>(state.range(0)));
  tarn::view::ViewSettings settings;
  settings.width = 120;
  settings.colour = true;
  for (auto _ : state) benchmark::DoNotOptimize(tarn::view::render_document(document, settings));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommandListingView)->Arg(410)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
