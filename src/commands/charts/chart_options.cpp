#include "commands/charts/chart_options.h"

#include <algorithm>

#include "cli/flags.h"
#include "cli/project_option.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/text_case.h"

namespace tarn::commands {

namespace {

// A list as the messages show it: "[bar line]".
std::string bracketed(const std::vector<std::string>& words) { return "[" + join(words, " ") + "]"; }

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Whether one of the chart's setting objects has `key` and offers `value`.
bool offers_setting(const charts::Definition& chart, std::string_view key, std::string_view value) {
  for (const json::Value& setting : chart.settings) {
    const json::Value* k = setting.find("key");
    if (k == nullptr || !k->is_string() || k->as_string() != key) continue;
    const json::Value* options = setting.find("options");
    if (options == nullptr || !options->is_array()) continue;
    for (const json::Value& option : options->as_array()) {
      const json::Value* v = option.find("value");
      if (v != nullptr && v->is_string() && v->as_string() == value) return true;
    }
  }
  return false;
}

}  // namespace

const cli::OptionTable<ChartOptions>& chart_option_table() {
  static const cli::OptionTable<ChartOptions> table = [] {
    using cli::OptionType;
    cli::OptionTable<ChartOptions> t{
        {{.name = "id", .help = "Chart id from charts list", .positional = true, .required = true},
         [](ChartOptions& o) -> std::string& { return o.chart_id; }},
        {cli::project_option(),
         [](ChartOptions& o) -> std::string& { return o.project; }},
    };
    declare_range_options<ChartOptions, &ChartOptions::range>(t, true);
    t.push_back({{.name = "format",
                  .help = "json, svg, png or html",
                  .default_text = "json",
                  .choices = {"json", "svg", "png", "html"},
                  .command_line_only = true},
                 [](ChartOptions& o) -> std::string& { return o.format; }});
    t.push_back({{"country", OptionType::Text, "Country ISO alpha-2 code for a country trend"},
                 [](ChartOptions& o) -> std::string& { return o.country; }});
    t.push_back({{"type", OptionType::Text, "Chart style: bar, line or map where supported", "", {"bar", "line", "map"}},
                 [](ChartOptions& o) -> std::string& { return o.type; }});
    t.push_back({{.name = "output", .help = "Output file (must not exist)", .command_line_only = true},
                 [](ChartOptions& o) -> std::string& { return o.output; }});
    t.push_back({{.name = "json", .type = OptionType::Switch, .help = "JSON output", .default_text = "true",
                  .command_line_only = true},
                 [](ChartOptions& o) -> bool& { return o.json; }});
    t.push_back({{"setting", OptionType::TextList, "Chart setting name=value (repeatable)"},
                 [](ChartOptions& o) -> std::vector<std::string>& { return o.settings; }});
    return t;
  }();
  return table;
}

Result<ChartOptions> parse_chart_options(const std::vector<std::string>& words,
                                         const std::vector<charts::Definition>& definitions, Writer& err) {
  if (words.size() < 2 || (words[0] != "get" && words[0] != "export")) return Error::plain(kChartsUsage);
  ChartOptions o;
  o.sub = words[0];
  o.chart_id = words[1];
  bool known = false;
  for (const charts::Definition& d : definitions) known = known || d.id == o.chart_id;
  if (!known) return Error::plain("unknown chart " + quote(o.chart_id) + "; run tarn charts list");

  cli::FlagSet flags("charts " + o.sub);
  cli::declare_options(flags, chart_option_table(), o);
  if (auto e = flags.parse(std::vector<std::string>(words.begin() + 2, words.end()), err)) return e;
  if (auto e = check_chart_options(o, definitions, flags.args())) return e;
  return o;
}

Error check_chart_options(ChartOptions& o, const std::vector<charts::Definition>& definitions,
                          const std::vector<std::string>& left_over) {
  o.chart = nullptr;
  for (const charts::Definition& d : definitions) {
    if (d.id == o.chart_id) {
      o.chart = &d;
      break;
    }
  }
  if (o.chart == nullptr) return Error::plain("unknown chart " + quote(o.chart_id) + "; run tarn charts list");
  const charts::Definition& chart = *o.chart;
  if (!left_over.empty()) return Error::plain("unexpected chart arguments: " + bracketed(left_over));
  if (o.sub == "export" && o.output.empty()) return Error::plain("charts export requires --output");
  if (o.format != "json" && o.format != "svg" && o.format != "png" && o.format != "html") {
    return Error::plain("--format must be json, svg, png or html");
  }
  o.style = o.type.empty() ? chart.default_type : o.type;
  std::vector<std::string> supported = chart.supported_types;
  if (supported.empty()) supported = {"bar", "line"};
  if (!contains(supported, o.style)) {
    return Error::plain("unsupported type " + quote(o.style) + " for " + chart.id + "; supported: " +
                        bracketed(supported));
  }
  const std::string& granularity = o.range.granularity;
  if (granularity != "day" && granularity != "week" && granularity != "month") {
    return Error::plain("invalid granularity");
  }
  if (!chart.required_parameters.empty() && o.country.empty()) {
    return Error::plain(chart.id + " requires --country (ISO alpha-2 code)");
  }
  if (!o.country.empty() && (o.country.size() != 2 || !ends_with(chart.id, "_country"))) {
    return Error::plain("--country requires a two-letter code on a country trend");
  }
  return {};
}

Result<std::map<std::string, std::string>> accept_chart_settings(const charts::Definition& chart,
                                                                 const std::vector<std::string>& settings) {
  std::map<std::string, std::string> accepted;
  for (const std::string& text : settings) {
    auto eq = text.find('=');
    if (eq == std::string::npos) return Error::plain("--setting requires name=value");
    std::string name = text.substr(0, eq);
    std::string value = text.substr(eq + 1);
    if (!offers_setting(chart, name, value)) {
      return Error::plain("unsupported setting " + text + " for " + chart.id + "; run tarn charts list");
    }
    accepted[name] = value;
  }
  return accepted;
}

QueryParams chart_query(const ChartOptions& options, const std::string& project, const DateRange& range) {
  QueryParams query{
      {"product", project},
      {"start_date", range.from},
      {"end_date", range.to},
      {"granularity", "day"},
      {"previews", "defer"},
  };
  if (!options.country.empty()) query.emplace_back("country", text::to_upper(options.country));
  if (options.chart != nullptr && options.chart->id == "publishing_heatmap") query.emplace_back("heat", "1");
  return query;
}

}  // namespace tarn::commands
