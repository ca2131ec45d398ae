#include "charts/heatmap_svg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "charts/fallback_families.h"
#include "charts/model_fields.h"
#include "charts/svg_text.h"
#include "util/try.h"

namespace tarn::charts {

namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};

struct Cell {
  long long weekday = 0;
  long long hour = 0;
  double intensity = 0;
  std::string hint;
};

Error DecodeCell(const json::Value& value, const std::string& path, Cell& out) {
  TRY_ASSIGN(const json::Object* object, ReadObject(&value, path));
  if (object == nullptr) return {};
  const json::Object& o = *object;
  TRY(ReadInteger(o.find("weekday"), path + ".weekday", out.weekday));
  TRY(ReadInteger(o.find("hour"), path + ".hour", out.hour));
  TRY(ReadNumber(o.find("intensity"), path + ".intensity", out.intensity));
  return ReadText(o.find("hint"), path + ".hint", out.hint);
}

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

std::string HeatmapColour(double intensity) {
  double t = std::clamp(intensity, 0.0, 1.0);
  return HexColour(45 + 200 * t, 50 + 150 * t, 62 - 30 * t);
}

Result<std::string> RenderHeatmapSVG(std::string_view title, const json::Value& model) {
  std::string timezone;
  std::vector<Cell> cells;
  TRY_ASSIGN(const json::Object* object, ReadObject(&model, "model"));
  if (object != nullptr) {
    TRY(ReadText(object->find("timezone"), "timezone", timezone));
    TRY_ASSIGN(const json::Array* list, ReadList(object->find("cells"), "cells"));
    if (list != nullptr) {
      cells.resize(list->size());
      for (std::size_t i = 0; i < cells.size(); ++i) {
        TRY(DecodeCell((*list)[i], ElementPath("cells", i), cells[i]));
      }
    }
  }

  std::string out;
  AppendDocumentHead(out, title, 1000, 680);
  out += "<text x=\"30\" y=\"38\" font-size=\"22\">";
  AppendEscaped(out, title);
  out += "</text><text x=\"30\" y=\"62\" font-size=\"12\">";
  AppendEscaped(out, timezone);
  out += " \xc2\xb7 last 18 months of available posting history</text>";

  for (int d = 0; d < 7; ++d) {
    std::string x = std::to_string(100 + 125 * d);
    out += "<text x=\"" + x + "\" y=\"90\" font-size=\"12\">" + std::string(kWeekdays[d]) + "</text>";
    for (int h = 0; h < 24; ++h) {
      auto cell = std::find_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.weekday == d && c.hour == h; });
      bool scored = cell != cells.end();
      out += "<rect x=\"" + x + "\" y=\"" + std::to_string(100 + 22 * h) + "\" width=\"120\" height=\"20\" fill=\"" +
             (scored ? HeatmapColour(cell->intensity) : std::string("#374151")) + "\"><title>" +
             std::string(kWeekdays[d]) + " " + TwoDigits(h) + ":00: ";
      AppendEscaped(out, scored ? std::string_view(cell->hint) : std::string_view("No scored sample"));
      out += "</title></rect>";
    }
  }
  for (int h = 0; h < 24; ++h) {
    out += "<text x=\"80\" y=\"" + std::to_string(114 + 22 * h) + "\" text-anchor=\"end\" font-size=\"11\">" +
           TwoDigits(h) + ":00</text>";
  }
  out += "<text x=\"30\" y=\"656\" font-size=\"12\">Brighter: historically stronger audience \xc2\xb7 grey: no scored "
         "sample \xc2\xb7 timing is not a prediction</text></g></svg>";
  return WithFallbackFamilies(std::move(out));
}

}  // namespace tarn::charts
