// What the catalog costs a command line: the front end may look an
// operation up several times and the command label walks the whole list.
#include <benchmark/benchmark.h>

#include "catalog/catalog.h"
#include "catalog/routes_document.h"
#include "catalog/shape.h"
#include "json/encode.h"

namespace {

using namespace tarn;

// Parsing the document and deriving every operation from scratch.
void BM_BuildFromDocument(benchmark::State& state) {
  for (auto _ : state) {
    auto built = catalog::build(catalog::routes_document());
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_BuildFromDocument)->Unit(benchmark::kMicrosecond);

// Only the JSON parse and the reading of entries.
void BM_ParseDocument(benchmark::State& state) {
  for (auto _ : state) {
    auto table = catalog::parse_routes(catalog::routes_document());
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMicrosecond);

// A caller's own copy of the catalog: every compiled record decoded.
void BM_All(benchmark::State& state) {
  for (auto _ : state) {
    auto operations = catalog::All();
    benchmark::DoNotOptimize(operations);
  }
}
BENCHMARK(BM_All)->Unit(benchmark::kMicrosecond);

// Lookups as the dispatcher makes them: a hit near the end, and a miss.
void BM_FindHit(benchmark::State& state) {
  for (auto _ : state) {
    auto op = catalog::Find("wishlists series get");
    benchmark::DoNotOptimize(op);
  }
}
BENCHMARK(BM_FindHit)->Unit(benchmark::kMicrosecond);

void BM_FindMiss(benchmark::State& state) {
  for (auto _ : state) {
    auto op = catalog::Find("wishlists history --days 7");
    benchmark::DoNotOptimize(op);
  }
}
BENCHMARK(BM_FindMiss)->Unit(benchmark::kMicrosecond);

// `commands --full`: every record as JSON, indented.
void BM_ListingFullJSON(benchmark::State& state) {
  for (auto _ : state) {
    tarn::json::Array records;
    for (const auto& op : catalog::All()) records.push_back(op.to_json());
    std::string text = tarn::json::indented(tarn::json::Value(std::move(records)));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ListingFullJSON)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
