// Whole documents for representative charts, compared byte for byte with the
// files under testdata/svg. After a deliberate change of the drawing, run the
// tests with TARN_UPDATE_GOLDEN=1 to rewrite the .svg files, then look at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "charts/heatmap_svg.h"
#include "charts/map_svg.h"
#include "charts/svg_chart.h"
#include "json/parse.h"

namespace tarn::charts {
namespace {

// Both the .json inputs and the .svg goldens are found in the svg subfolder of the directory named
// by the TARN_CHARTS_TESTDATA build definition.
const std::filesystem::path kTestdata = std::filesystem::path(TARN_CHARTS_TESTDATA) / "svg";

// Reads in binary mode so line endings reach the comparison unchanged. A file that cannot be
// opened yields an empty string rather than an error, so a missing golden shows up as a mismatch.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Chooses which of the three renderers a case goes through. Only Map also takes the chart id.
enum class Renderer { Chart, Heatmap, Map };

struct GoldenCase {
  const char* name;  // testdata/svg/<name>.json in, <name>.svg out
  Renderer renderer;
  const char* title;
  const char* chart_id;
};

TEST(SvgGolden, DocumentsMatchByteForByte) {
  const GoldenCase cases[] = {
      {"bar-grouped", Renderer::Chart, "Steam Store Visits", "steam_store_visits"},
      {"bar-stacked", Renderer::Chart, "Steam channel changes", "steam_channel_changes"},
      {"line-nulls", Renderer::Chart, "Social audience", "social_audience"},
      {"ranking-horizontal", Renderer::Chart, "Wishlists by country", "wishlist_geography"},
      {"heatmap", Renderer::Heatmap, "Posting-time audience", "publishing_heatmap"},
      {"map", Renderer::Map, "Reddit Ads by country", "reddit_ads_geography"},
  };
  // Any value of the variable, even an empty one, turns on rewrite mode. The comparison still runs
  // afterwards.
  const bool update = std::getenv("TARN_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    auto input = json::parse(ReadFile(kTestdata / (std::string(c.name) + ".json")));
    ASSERT_TRUE(input.ok()) << c.name << ": " << input.error().message();
    Result<std::string> svg = c.renderer == Renderer::Chart     ? RenderSVG(c.title, *input)
                              : c.renderer == Renderer::Heatmap ? RenderHeatmapSVG(c.title, *input)
                                                                : RenderMapSVG(c.title, c.chart_id, *input);
    ASSERT_TRUE(svg.ok()) << c.name << ": " << svg.error().message();
    auto golden = kTestdata / (std::string(c.name) + ".svg");
    // The golden is rewritten before the next line reads it back, so in update mode a case is
    // compared against its own fresh output.
    if (update) std::ofstream(golden, std::ios::binary) << *svg;
    // EXPECT rather than ASSERT, so one mismatch does not hide the remaining cases. The message
    // names the golden file to inspect.
    EXPECT_TRUE(*svg == ReadFile(golden)) << c.name << " differs from " << golden.string();
  }
}

}  // namespace
}  // namespace tarn::charts
