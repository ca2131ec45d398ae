// The cost of the chart script host.
//
//   tarn_charts_bench process   one process's worth of chart work, as in
//                               `tarn charts get`: open the module, compute the
//                               definitions and one heavy model, exit
//   tarn_charts_bench payload   writes that heavy model's payload
//   tarn_charts_bench [flags]   Definitions and Build per call, engine warm
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charts/host.h"
#include "json/encode.h"

namespace {

using namespace tarn;

// A Steam Store visits payload: `days` days from 2024-01-01, the total and
// `channels` channel series, and the wishlist and sales conversion inputs.
std::string visits_payload(int days, int channels) {
  json::Array periods;
  for (int d = 0; d < days; ++d) {
    int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    int day = d;
    while (day >= month_days[month]) day -= month_days[month++];
    char date[32];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", month + 1, day + 1);
    periods.emplace_back(date);
  }
  auto series = [&](std::string name, int scale, const char* role) {
    json::Array values;
    for (int d = 0; d < days; ++d) values.emplace_back((d * 37 + scale * 11) % (100 * scale) + scale);
    json::Object s{{"name", name}, {"values", values}};
    if (role != nullptr) s.set("role", role);
    return json::Value(s);
  };
  json::Array channel_series;
  for (int c = 0; c < channels; ++c) channel_series.push_back(series("Channel " + std::to_string(c), c + 1, nullptr));
  json::Array rates;
  for (int d = 0; d < days; ++d) rates.emplace_back(0.01 * (d % 17));
  json::Array sales;
  for (int d = 0; d < days; ++d) {
    sales.push_back(json::Object{{"date", periods[static_cast<size_t>(d)]}, {"total", d % 9}});
  }
  json::Object charts{
      {"visits",
       json::Object{
           {"none", json::Object{{"payload", json::Object{{"periods", periods},
                                                          {"series", json::Array{series("Store visits", 50, "visits_total")}}}}}},
           {"channel", json::Object{{"payload", json::Object{{"periods", periods}, {"series", channel_series}}}}},
       }},
      {"wishlists_per_visit",
       json::Object{{"none", json::Object{{"payload", json::Object{{"periods", periods},
                                                                    {"series", json::Array{json::Object{{"values", rates}}}}}}}}}},
  };
  json::Object payload{
      {"charts", charts},
      {"salesTimeline", json::Object{{"dataAvailable", true}, {"timeline", json::Object{{"series", sales}}}}},
  };
  return json::encode(payload);
}

const charts::Engine& engine() {
  auto opened = charts::module_engine(TARN_CHARTS_MODULE);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().message().c_str());
    std::exit(1);
  }
  return **opened;
}

const std::map<std::string, std::string> kHeavySettings{
    {"breakdown", "channel"}, {"wishlist_per_visit_line", "on"}, {"sales_per_visit_line", "on"}};

Result<std::string> build_heavy(const std::string& payload) {
  return charts::Build(engine(), Context::background(), "steam_store_visits", payload, "2024-01-01", "2024-06-28",
                       "week", kHeavySettings);
}

void check(bool ok, const Error& error, benchmark::State* state = nullptr) {
  if (ok) return;
  if (state != nullptr) state->SkipWithError(error.message().c_str());
  std::fprintf(stderr, "%s\n", error.message().c_str());
}

void BM_Definitions(benchmark::State& state) {
  for (auto _ : state) {
    auto definitions = charts::Definitions(engine(), Context::background());
    check(definitions.ok(), definitions.error(), &state);
    benchmark::DoNotOptimize(definitions);
  }
}
BENCHMARK(BM_Definitions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildLight(benchmark::State& state) {
  std::string payload = visits_payload(30, 0);
  for (auto _ : state) {
    auto model = charts::Build(engine(), Context::background(), "steam_store_visits", payload, "2024-01-01",
                               "2024-01-30", "day", std::nullopt);
    check(model.ok(), model.error(), &state);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_BuildLight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildHeavy(benchmark::State& state) {
  std::string payload = visits_payload(180, 8);
  state.counters["payload_bytes"] = static_cast<double>(payload.size());
  for (auto _ : state) {
    auto model = build_heavy(payload);
    check(model.ok(), model.error(), &state);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_BuildHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "payload") == 0) {
    // The heavy chart's payload, for the same work in another engine (bench/charts_node.js).
    std::fputs(visits_payload(180, 8).c_str(), stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "process") == 0) {
    auto definitions = charts::Definitions(engine(), Context::background());
    check(definitions.ok(), definitions.error());
    auto model = build_heavy(visits_payload(180, 8));
    check(model.ok(), model.error());
    return definitions.ok() && model.ok() ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
