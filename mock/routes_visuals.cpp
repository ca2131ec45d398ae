// The visual renderer behind `tarn visuals`: the list of dashboard pages,
// a page's targets, controls and settings (inspect), and the page or one of
// its cards as a PNG image with a description of it in the header
// X-Tarn-Visual-Metadata (unpadded URL-safe Base64 of a JSON document).
//
// Knob `visual_metadata`: "omit" sends no metadata header, "invalid" one
// that does not decode.
#include <string>
#include <vector>

#include "charts/raster/rasterize_svg.h"
#include "data_scope.h"
#include "json/encode.h"
#include "routes.h"
#include "util/base64.h"
#include "util/calendar_date.h"

namespace tarn::mock {

namespace {

using httplib::Request;
using httplib::Response;
using json::Array;
using json::Object;
using json::Value;

// One card of a page; its id forms the target "card:<id>", and table decides the kind reported by
// inspect and whether render adds a table entry to the metadata.
struct Card {
  const char* id;
  const char* title;
  bool table;  // a paginated table rather than a chart
};

// One dashboard page; required names a query parameter render insists on and list_pages shows as
// "--<required>", and sections form the targets "section:<name>".
struct Page {
  const char* name;
  const char* title;
  const char* required;  // an option the page cannot do without, or ""
  std::vector<Card> cards;
  std::vector<const char*> sections;
};

// Built once as a function-local static, so pointers from find_page stay valid for the whole
// program; this order is the order list_pages reports.
const std::vector<Page>& pages() {
  static const std::vector<Page> all = {
      {"overview", "Overview", "",
       {{"wishlists", "Wishlists", false}, {"visits", "Steam Store visits", false}, {"top-sources", "Top sources", true}},
       {"summary", "sources"}},
      {"wishlists", "Wishlists", "",
       {{"development", "Wishlist development", false}, {"deletions", "Wishlist deletions", false},
        {"campaigns", "Campaigns", true}},
       {"history", "campaigns"}},
      {"wishlists.geography", "Wishlists by country", "",
       {{"map", "World map", false}, {"countries", "Countries", true}},
       {"map", "table"}},
      {"steam.traffic", "Steam Store traffic", "",
       {{"visits", "Visits", false}, {"impressions", "Impressions", false}, {"channels", "Channels", true}},
       {"traffic", "channels"}},
      {"sales", "Sales", "", {{"units", "Units sold", false}, {"net", "Net sales", false}}, {"timeline"}},
      {"socials", "Socials", "",
       {{"views", "Social views", false}, {"posts", "Recent posts", true}},
       {"graph", "posts"}},
      {"reddit.ads", "Reddit Ads", "",
       {{"performance", "Performance", false}, {"ads", "Ads", true}},
       {"performance", "ads"}},
      {"reddit.ad", "Reddit ad", "ad", {{"creative", "Creative", false}, {"daily", "Daily results", true}}, {"ad"}},
      {"publishing.calendar", "Publishing calendar", "", {{"week", "Week", false}}, {"calendar"}},
      {"publishing.post", "Publication", "publication", {{"preview", "Preview", false}}, {"post"}},
  };
  return all;
}

// Exact, case-sensitive match; nullptr for any unknown name, which render turns into a 404.
const Page* find_page(const std::string& name) {
  for (const Page& p : pages()) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// Accepts exactly "page", "card:<id>" for one of the page's cards, or "section:<name>" for one of
// its sections; "card:map" is valid on wishlists.geography and nowhere else, and an empty target
// fails.
bool valid_target(const Page& page, const std::string& target) {
  if (target == "page") return true;
  for (const Card& c : page.cards) {
    if (target == std::string("card:") + c.id) return true;
  }
  for (const char* s : page.sections) {
    if (target == std::string("section:") + s) return true;
  }
  return false;
}

// Needs a session but no project. Each entry lists targets as page, cards, sections, the same
// strings valid_target accepts, and carries "requires" only when the page has a required option.
void list_pages(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  Array out;
  for (const Page& p : pages()) {
    Array targets{"page"};
    for (const Card& c : p.cards) targets.emplace_back(std::string("card:") + c.id);
    for (const char* s : p.sections) targets.emplace_back(std::string("section:") + s);
    Object entry = Object::record({{"page", p.name}, {"title", p.title}, {"targets", std::move(targets)}});
    if (*p.required != '\0') entry.set("requires", std::string("--") + p.required);
    out.push_back(std::move(entry));
  }
  reply_json(res, 200,
             Object::record({{"contract", "tarn.visuals.v1"},
                             {"pages", std::move(out)},
                             {"usage", "tarn visuals inspect <page>, then tarn visuals export <page> --target <id>"}}));
}

// Accepts the value only if the whole text parses in base 10 and lies within [low, high], bounds
// included. A missing parameter, trailing text such as "12px" or an out-of-range value sends a 400
// and returns nullopt, so the caller must stop; strtoll saturates on overflow, which then fails
// the range check.
std::optional<long long> int_param(const Request& req, Response& res, const char* name, long long low, long long high) {
  std::string text = req.get_param_value(name);
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) {
    reply_error(res, 400, "invalid_input",
                std::string(name) + " must be between " + std::to_string(low) + " and " + std::to_string(high));
    return std::nullopt;
  }
  return v;
}

// Replaces &, <, > and the double quote with entities so that titles and the project slug can sit
// inside the SVG that picture builds.
std::string escape_xml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      default: out += c;
    }
  }
  return out;
}

// A plain drawing of the page or card: a heading and a panel per card.
std::string picture(const Page& page, const std::string& target, const std::string& project, bool dark,
                    long long width, long long scale) {
  // Sizes are logical pixels times scale; a page is 16:9 and any other target 2:1, so width 800 at
  // scale 2 gives 1600 by 900 for the page and 1600 by 800 for a card.
  long long w = width * scale;
  long long h = (target == "page" ? width * 9 / 16 : width / 2) * scale;
  std::string bg = dark ? "#111827" : "#f9fafb";
  std::string fg = dark ? "#e5e7eb" : "#111827";
  std::string panel = dark ? "#1f2937" : "#e5e7eb";
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                    std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                    "\" fill=\"" + bg + "\"/><g font-family=\"sans-serif\" fill=\"" + fg + "\">";
  // Every margin, font size and offset below derives from unit, so all of them grow with scale; at
  // scale 2 it is 48.
  long long unit = 24 * scale;
  svg += "<text x=\"" + std::to_string(unit) + "\" y=\"" + std::to_string(unit * 2) + "\" font-size=\"" +
         std::to_string(unit) + "\">" + escape_xml(std::string(page.title) + " · " + project) + "</text>";
  std::vector<const Card*> shown;
  for (const Card& c : page.cards) {
    // A card target draws only that card, while the page and any section target draw every card of
    // the page.
    if (target == "page" || target == std::string("card:") + c.id || target.rfind("section:", 0) == 0) shown.push_back(&c);
  }
  long long top = unit * 3;
  long long gap = unit / 2;
  // Panels share the height below the heading and above a one-unit bottom margin: the overview at
  // width 800, scale 2 gets (900 - 144 - 48) / 3 = 236 per card, 24 of it gap.
  long long each = shown.empty() ? 0 : (h - top - unit) / static_cast<long long>(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    long long y = top + static_cast<long long>(i) * each;
    svg += "<rect x=\"" + std::to_string(unit) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w - 2 * unit) + "\" height=\"" + std::to_string(each - gap) + "\" fill=\"" + panel + "\"/>";
    svg += "<text x=\"" + std::to_string(unit * 3 / 2) + "\" y=\"" + std::to_string(y + unit * 3 / 2) +
           "\" font-size=\"" + std::to_string(unit * 2 / 3) + "\">" + escape_xml(shown[i]->title) + "</text>";
    // A few bars so that the picture looks like a chart.
    long long bars = 12;
    long long slot = (w - 4 * unit) / bars;
    for (long long b = 0; b < bars; ++b) {
      // Bar heights follow a fixed pattern, not data: the factor cycles through 3/13 to 12/13 of
      // the panel's free height, shifted by card index so cards differ, and the same request
      // always draws the same picture.
      long long bar_h = (each - gap - 3 * unit) * ((b * 7 + static_cast<long long>(i) * 3) % 10 + 3) / 13;
      svg += "<rect x=\"" + std::to_string(2 * unit + b * slot) + "\" y=\"" + std::to_string(y + each - gap - unit / 2 - bar_h) +
             "\" width=\"" + std::to_string(slot * 7 / 10) + "\" height=\"" + std::to_string(bar_h) + "\" fill=\"#22d3ee\"/>";
    }
  }
  return svg + "</g></svg>";
}

// Validates in a fixed order and stops at the first failure: project, page, target, required
// option, width, scale, table_limit, table_offset, theme. All four numbers and the theme are
// mandatory, even for inspect.
void render(MockState& state, const Request& req, Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  std::string name = req.get_param_value("page");
  const Page* page = find_page(name);
  if (page == nullptr) {
    reply_error(res, 404, "not_found", "unknown visual page \"" + name + "\"; run tarn visuals list");
    return;
  }
  std::string target = req.get_param_value("target");
  if (!valid_target(*page, target)) {
    reply_error(res, 400, "invalid_input", "unknown target \"" + target + "\" for " + name + "; run tarn visuals inspect " + name);
    return;
  }
  // The option is read as a query parameter under its bare name, so a reddit.ad request without a
  // non-empty "ad" gets a 400.
  if (*page->required != '\0' && req.get_param_value(page->required).empty()) {
    reply_error(res, 400, "invalid_input", name + " requires --" + page->required);
    return;
  }
  auto width = int_param(req, res, "width", 480, 1920);
  if (!width) return;
  auto scale = int_param(req, res, "scale", 1, 2);
  if (!scale) return;
  auto limit = int_param(req, res, "table_limit", 1, 200);
  if (!limit) return;
  auto offset = int_param(req, res, "table_offset", 0, 1000000);
  if (!offset) return;
  std::string theme = req.get_param_value("theme");
  if (theme != "dark" && theme != "light") {
    reply_error(res, 400, "invalid_input", "theme must be dark or light");
    return;
  }
  std::string project(scope->project.find("slug")->as_string());

  // Inspect answers with JSON and draws nothing; its controls, settings and filters are the same
  // for every page.
  if (req.get_param_value("inspect") == "1") {
    Array targets{Object::record({{"id", "page"}, {"title", page->title}})};
    for (const Card& c : page->cards) {
      targets.push_back(Object::record({{"id", std::string("card:") + c.id}, {"title", c.title}, {"kind", c.table ? "table" : "chart"}}));
    }
    Array sections;
    for (const char* s : page->sections) sections.emplace_back(std::string("section:") + s);
    reply_json(res, 200,
               Object::record({{"contract", "tarn.visuals.v1"},
                               {"page", name},
                               {"title", page->title},
                               {"project", project},
                               {"targets", std::move(targets)},
                               {"sections", std::move(sections)},
                               {"controls", Array{Object::record({{"id", "metric"},
                                                                  {"label", "Metric"},
                                                                  {"options", Array{"total", "tracked", "untracked"}}})}},
                               {"settings", Array{Object::record({{"key", "timeline_events"}, {"options", Array{"off", "on"}}})}},
                               {"filters", Array{"source", "campaign"}}}));
    return;
  }

  // A rasterizer failure becomes a 500 carrying its message.
  auto png = charts::rasterize_svg(picture(*page, target, project, theme == "dark", *width, *scale));
  if (!png) {
    reply_error(res, 500, "render_failed", png.error().message());
    return;
  }
  Array tables;
  for (const Card& c : page->cards) {
    // Only page and card targets report tables; a section target draws every card but reports
    // none, and chart cards never do.
    if (!c.table || (target != "page" && target != std::string("card:") + c.id)) continue;
    long long total = 57;
    // Every table claims 57 rows. With limit 50: offset 0 returns 50 with has_more true, offset 50
    // returns 7 with has_more false, offset 100 returns 0 (clamped from -43).
    long long returned = std::max(0LL, std::min(*limit, total - *offset));
    tables.push_back(Object::record({{"id", std::string("card:") + c.id},
                                     {"total_rows", total},
                                     {"offset", *offset},
                                     {"limit", *limit},
                                     {"returned", returned},
                                     {"has_more", *offset + returned < total}}));
  }
  Array warnings;
  // A non-empty view only adds this warning; the picture and the rest of the metadata stay the
  // same.
  if (req.get_param_value("view").size() > 0) warnings.emplace_back("saved view applied for layout only; selection unchanged");
  // Only pages whose name starts with "publishing" report status "scheduled"; from and to are
  // echoed as given, empty when absent.
  Object metadata = Object::record(
      {{"page", name},
       {"target", target},
       {"width", *width},
       {"scale", *scale},
       {"publishing", Object::record({{"status", name.rfind("publishing", 0) == 0 ? "scheduled" : "not_applicable"},
                                      {"period", Object::record({{"from", req.get_param_value("from")},
                                                                 {"to", req.get_param_value("to")}})},
                                      {"timezone", "UTC"}})},
       {"warnings", std::move(warnings)},
       {"tables", std::move(tables)}});
  // Any value besides "invalid" and "omit", including the empty default, sends the real metadata;
  // the PNG body and status never depend on the knob.
  std::string mode = state.knob_string("visual_metadata", "");
  if (mode == "invalid") {
    res.set_header("X-Tarn-Visual-Metadata", "%%% not base64 %%%");
  } else if (mode != "omit") {
    res.set_header("X-Tarn-Visual-Metadata", encode_base64url(json::encode(metadata)));
  }
  res.status = 200;
  res.set_content(*png, "image/png");
}

}  // namespace

// Both handlers capture state by reference, so state must outlive the router.
void register_visual_routes(Router& router, MockState& state) {
  router.get("/api/visuals", [&state](const Request& req, Response& res, const std::smatch&) { list_pages(state, req, res); });
  router.get("/api/visuals/render", [&state](const Request& req, Response& res, const std::smatch&) { render(state, req, res); });
}

}  // namespace tarn::mock
