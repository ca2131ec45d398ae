#include "mcp/icons.h"

#include <string_view>

#include "util/base64.h"

namespace tarn::mcp {

namespace {

// Mid-tone colours that read on light and dark backgrounds alike.
constexpr std::string_view kServerSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M1 17 8 5l4 6 3-4 8 10z" fill="#64748b"/>)"
    R"(<ellipse cx="12" cy="19.5" rx="9" ry="2.5" fill="#22d3ee"/></svg>)";
constexpr std::string_view kChartSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 7 7"><path d="M0 7V4h2v3zm2.5 0V0h2v7zM5 7V2h2v5z" )"
    R"(fill="#22d3ee"/></svg>)";

// One scalable icon.
json::Value svg_icons(std::string_view svg) {
  json::Array sizes;
  sizes.push_back(json::Value("any"));
  json::Array icons;
  icons.push_back(json::Object::record({{"src", "data:image/svg+xml;base64," + encode_base64(svg)},
                                        {"mimeType", "image/svg+xml"},
                                        {"sizes", std::move(sizes)}}));
  return icons;
}

}  // namespace

json::Value server_icons() { return svg_icons(kServerSvg); }

json::Value chart_icons() { return svg_icons(kChartSvg); }

}  // namespace tarn::mcp
