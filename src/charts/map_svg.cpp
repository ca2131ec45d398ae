/*
 * Draws a world map as SVG text for a geography chart. DecodeReports first turns the payload into
 * values keyed by upper-cased country code: net for sales_geography, adds for the others, plus ad
 * spend rows for reddit_ads_geography. RenderMapSVG then scans those values for the largest
 * positive value and the largest magnitude below zero. It gives each map country its value by
 * code, or failing that by normalised name. MapColour shades each country against those two
 * extremes, and the output ends with tooltips and a legend.
 */
#include "charts/map_svg.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "charts/fallback_families.h"
#include "charts/model_fields.h"
#include "charts/svg_text.h"
#include "charts/world_map.h"
#include "util/text_case.h"
#include "util/try.h"

namespace tarn::charts {

namespace {

// Reported values by upper-cased key, in the order keys first appeared; a
// later report of a key replaces its value.
class Reports {
 public:
  // try_emplace copies key, since key is an lvalue here, so it can still be moved into order_
  // afterwards. Example: Set("US",1), Set("DE",2), Set("US",3) leaves the order US, DE with US at
  // 3.
  void Set(std::string key, std::optional<double> value) {
    auto [it, inserted] = values_.try_emplace(key, value);
    if (inserted) {
      order_.push_back(std::move(key));
    } else {
      it->second = value;
    }
  }
  // Returns nullptr only for a key never reported. A key reported without a number gives a pointer
  // to an empty optional.
  const std::optional<double>* Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  const std::vector<std::string>& Keys() const { return order_; }

 private:
  std::map<std::string, std::optional<double>> values_;
  std::vector<std::string> order_;
};

// All lists are checked, and any wrong type fails the whole decode. When the payload reads as no
// object, the result is simply empty.
Result<Reports> DecodeReports(std::string_view chart_id, const json::Value& payload) {
  Reports reports;
  TRY_ASSIGN(const json::Object* root, ReadObject(&payload, "payload"));
  if (root == nullptr) return reports;
  const json::Object& o = *root;
  const bool by_net = chart_id == "sales_geography";
  TRY_ASSIGN(const json::Array* countries, ReadList(o.find("countries"), "countries"));
  std::vector<std::pair<std::string, std::optional<double>>> country_values;
  if (countries != nullptr) {
    for (std::size_t i = 0; i < countries->size(); ++i) {
      std::string path = ElementPath("countries", i);
      TRY_ASSIGN(const json::Object* entry, ReadObject(&(*countries)[i], path));
      std::string code;
      std::optional<double> adds;
      std::optional<double> net;
      // An entry that reads as no object still adds a report, under the empty key with no value.
      if (entry != nullptr) {
        TRY(ReadText(entry->find("country_code"), path + ".country_code", code));
        TRY(ReadNumber(entry->find("adds"), path + ".adds", adds));
        TRY(ReadNumber(entry->find("net"), path + ".net", net));
      }
      country_values.emplace_back(text::to_upper(code), by_net ? net : adds);
    }
  }
  std::vector<std::pair<std::string, std::optional<double>>> row_values;
  // rows.country is read and checked for every chart, but its values are used only for
  // reddit_ads_geography.
  TRY_ASSIGN(const json::Object* rows, ReadObject(o.find("rows"), "rows"));
  if (rows != nullptr) {
    TRY_ASSIGN(const json::Array* list, ReadList(rows->find("country"), "rows.country"));
    if (list != nullptr) {
      for (std::size_t i = 0; i < list->size(); ++i) {
        std::string path = ElementPath("rows.country", i);
        TRY_ASSIGN(const json::Object* entry, ReadObject(&(*list)[i], path));
        std::string key;
        std::optional<double> spent;
        if (entry != nullptr) {
          TRY(ReadText(entry->find("breakdown_value"), path + ".breakdown_value", key));
          TRY(ReadNumber(entry->find("amount_spent"), path + ".amount_spent", spent));
        }
        row_values.emplace_back(text::to_upper(key), spent);
      }
    }
  }
  // Rows are applied after countries, so for reddit_ads_geography a row replaces a country entry
  // with the same upper-cased key while keeping that key's first position.
  for (auto& [key, value] : country_values) reports.Set(std::move(key), value);
  if (chart_id == "reddit_ads_geography") {
    for (auto& [key, value] : row_values) reports.Set(std::move(key), value);
  }
  return reports;
}

}  // namespace

// Uses a square-root scale, so small values still show colour. A value equal to max_positive gives
// m=1 and (255,251,46). A quarter of it gives m=0.5 and (189.5,148,32). The most negative value
// gives (251,113,133), and zero gives the fixed grey.
std::string MapColour(double value, double max_positive, double max_negative) {
  if (value > 0) {
    double m = std::sqrt(value / max_positive);
    return HexColour(124 + 131 * m, 45 + 206 * m, 18 + 28 * m);
  }
  if (value < 0) {
    double m = std::sqrt(-value / max_negative);
    return HexColour(150 + 101 * m, 30 + 83 * m, 40 + 93 * m);
  }
  return "#6b7280";
}

Result<std::string> RenderMapSVG(std::string_view title, std::string_view chart_id, const json::Value& payload) {
  TRY_ASSIGN(const Reports reports, DecodeReports(chart_id, payload));
  TRY_ASSIGN(const WorldMap world, LoadWorldMap());

  // When several keys normalise to one name, the key reported last wins.
  std::map<std::string, std::optional<double>> by_name;
  double max_positive = 0;
  double max_negative = 0;
  // The extremes come from every reported key, so any value found below never exceeds them and m
  // stays within 0..1.
  for (const std::string& key : reports.Keys()) {
    const std::optional<double>& value = *reports.Find(key);
    by_name[world.names.Normalise(key)] = value;
    if (!value) continue;
    if (*value > max_positive) max_positive = *value;
    if (*value < 0 && -*value > max_negative) max_negative = -*value;
  }

  std::string out;
  AppendDocumentHead(out, title, 1000, 600);
  out += "<text x=\"30\" y=\"38\" font-size=\"22\">";
  AppendEscaped(out, title);
  out += "</text>";
  for (const MapCountry& country : world.countries) {
    // Territories without a code are matched by name only.
    std::optional<double> value;
    // An exact code match, against the upper-cased report keys, comes before the name match. A
    // value reported as null still gets the no-data fill and the text "No reported data".
    const std::optional<double>* reported = country.code.empty() ? nullptr : reports.Find(country.code);
    if (reported != nullptr) {
      value = *reported;
    } else if (auto named = by_name.find(world.names.Normalise(country.name)); named != by_name.end()) {
      value = named->second;
    }
    out += "<path d=\"";
    AppendEscaped(out, country.path);
    out += "\" fill=\"" + (value ? MapColour(*value, max_positive, max_negative) : std::string("#374151")) +
           "\" stroke=\"#111827\" stroke-width=\"0.5\"><title>";
    AppendEscaped(out, country.name);
    out += " (";
    AppendEscaped(out, country.code);
    out += "): " + (value ? Shortest(*value) : std::string("No reported data")) + "</title></path>";
  }
  // Without negative values the scale's lower end reads 0, not -0.
  double min_shown = max_negative > 0 ? -max_negative : 0;
  out += "<text x=\"30\" y=\"568\" font-size=\"12\">Grey: no reported data \xc2\xb7 light grey: zero \xc2\xb7 gold: "
         "positive (max " +
         Shortest(max_positive) + ") \xc2\xb7 red: negative (min " + Shortest(min_shown) +
         ")</text><text x=\"30\" y=\"590\" font-size=\"10\">Natural Earth / world-atlas \xc2\xb7 Natural Earth 1 "
         "projection \xc2\xb7 exact values in country tooltips and JSON source</text></g></svg>";
  return WithFallbackFamilies(std::move(out));
}

}  // namespace tarn::charts
