/*
 * Decodes a chart model from JSON into Model, Dataset and Event using the shared field readers,
 * which leave null or missing fields at their defaults and fail on a wrong type, naming the
 * field's path. RenderSVG then builds one value range per axis, widens the y range by stacked
 * sums, and writes the SVG in a single pass: the title, the y and y1 tick labels, then each
 * dataset's legend entry with its bars or points and line, then event markers and category labels.
 * With indexAxis "y" every drawn dataset becomes horizontal bars in rows, and ticks, events and
 * category labels are left out. The finished text goes through WithFallbackFamilies.
 */
#include "charts/svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "charts/fallback_families.h"
#include "charts/model_fields.h"
#include "charts/svg_text.h"
#include "util/try.h"

namespace tarn::charts {

namespace {

// Indexed by dataset position modulo 5, tooltip-only datasets included, so a dataset's colour
// depends only on its place in the list.
constexpr std::array<std::string_view, 5> kPalette = {"#22d3ee", "#fb7185", "#facc15", "#a78bfa", "#34d399"};

struct Dataset {
  std::string label;
  std::vector<std::optional<double>> data;
  std::optional<std::string> colour;  // borderColor, when it is a text
  std::string type;
  std::string axis;
  bool tooltip_only = false;
};

struct Event {
  std::string date;
  std::string start;
  std::string end;  // decoded for its type only; markers sit at the start
  std::string name;
};

struct Model {
  std::string type;
  std::vector<std::string> labels;
  std::vector<Dataset> datasets;
  bool stacked = false;
  std::string index_axis;
  std::vector<Event> events;
};

// A null dataset stays at its defaults; a null entry in data stays an empty optional, which later
// skips a bar or breaks a line.
Error DecodeDataset(const json::Value& value, const std::string& path, Dataset& out) {
  TRY_ASSIGN(const json::Object* object, ReadObject(&value, path));
  if (object == nullptr) return {};
  const json::Object& o = *object;
  TRY(ReadText(o.find("label"), path + ".label", out.label));
  TRY_ASSIGN(const json::Array* data, ReadList(o.find("data"), path + ".data"));
  if (data != nullptr) {
    for (std::size_t i = 0; i < data->size(); ++i) {
      std::optional<double> v;
      TRY(ReadNumber(&(*data)[i], ElementPath(path + ".data", i), v));
      out.data.push_back(v);
    }
  }
  if (const json::Value* colour = o.find("borderColor"); colour != nullptr && colour->is_string()) {
    out.colour = std::string(colour->as_string());
  }
  TRY(ReadText(o.find("type"), path + ".type", out.type));
  TRY(ReadText(o.find("yAxisID"), path + ".yAxisID", out.axis));
  return ReadBool(o.find("tooltipOnly"), path + ".tooltipOnly", out.tooltip_only);
}

Error DecodeEvent(const json::Value& value, const std::string& path, Event& out) {
  TRY_ASSIGN(const json::Object* object, ReadObject(&value, path));
  if (object == nullptr) return {};
  const json::Object& o = *object;
  TRY(ReadText(o.find("date"), path + ".date", out.date));
  TRY(ReadText(o.find("startDate"), path + ".startDate", out.start));
  TRY(ReadText(o.find("endDate"), path + ".endDate", out.end));
  return ReadText(o.find("name"), path + ".name", out.name);
}

// Decoding stops at the first field of the wrong type; the lists are resized first so each element
// decodes in place, and a null element stays default.
Result<Model> DecodeModel(const json::Value& value) {
  Model model;
  TRY_ASSIGN(const json::Object* object, ReadObject(&value, "model"));
  if (object == nullptr) return model;
  const json::Object& o = *object;
  TRY(ReadText(o.find("type"), "type", model.type));
  TRY_ASSIGN(const json::Array* labels, ReadList(o.find("labels"), "labels"));
  if (labels != nullptr) {
    for (std::size_t i = 0; i < labels->size(); ++i) {
      std::string label;
      TRY(ReadText(&(*labels)[i], ElementPath("labels", i), label));
      model.labels.push_back(std::move(label));
    }
  }
  TRY_ASSIGN(const json::Array* datasets, ReadList(o.find("datasets"), "datasets"));
  if (datasets != nullptr) {
    model.datasets.resize(datasets->size());
    for (std::size_t i = 0; i < datasets->size(); ++i) {
      TRY(DecodeDataset((*datasets)[i], ElementPath("datasets", i), model.datasets[i]));
    }
  }
  TRY(ReadBool(o.find("stacked"), "stacked", model.stacked));
  TRY(ReadText(o.find("indexAxis"), "indexAxis", model.index_axis));
  TRY_ASSIGN(const json::Array* events, ReadList(o.find("events"), "events"));
  if (events != nullptr) {
    model.events.resize(events->size());
    for (std::size_t i = 0; i < events->size(); ++i) {
      TRY(DecodeEvent((*events)[i], ElementPath("events", i), model.events[i]));
    }
  }
  return model;
}

// Both bounds start at 0, so every range includes zero: data 2 to 5 gives 0..5, and -3 to 4 gives
// -3..4.
struct Range {
  double min = 0;
  double max = 0;
  void include(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
};

// An empty yAxisID means "y"; any other name gets its own range, but ticks are drawn only for "y"
// and "y1".
std::string AxisOf(const Dataset& dataset) { return dataset.axis.empty() ? "y" : dataset.axis; }

// Vertical value axis: the range maps onto y 480 (minimum) up to 100 (maximum).
double ValueY(const Range& range, double v) { return 480 - (v - range.min) / (range.max - range.min) * 380; }
// Horizontal rankings: the range maps onto x 235 up to 885.
double ValueX(const Range& range, double v) { return 235 + (v - range.min) / (range.max - range.min) * 650; }

// The slot of a date: the last label not after it, found by halving the
// labels (which are in ascending order), or the first slot.
std::size_t EventSlot(const std::vector<std::string>& labels, const std::string& date) {
  // Labels are compared as text: with labels 05-01, 05-02, 05-03, the date "2024-05-02T10:00:00Z"
  // sorts after "2024-05-02", so lo ends at 2 and the slot is 1. A date before every label gives
  // slot 0; a date after every label gives the last slot.
  std::size_t lo = 0;
  std::size_t hi = labels.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (labels[mid] > date) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo == 0 ? 0 : lo - 1;
}

// The label and the dataset name are joined by a UTF-8 middle dot, and the value is printed by
// Shortest.
void AppendPoint(std::string& out, const std::string& label, const Dataset& dataset, double v) {
  AppendEscaped(out, label + " \xc2\xb7 " + dataset.label + ": " + Shortest(v));
}

}  // namespace

Result<std::string> RenderSVG(std::string_view title, const json::Value& value) {
  TRY_ASSIGN(const Model model, DecodeModel(value));
  // The limit is checked before any drawing, so a refused chart produces no output.
  if (model.labels.size() > kMaxSvgLabels) {
    return Error::plain("too many chart points for SVG; use week/month granularity");
  }

  // A dataset's own type wins; an empty type falls back to the chart's type.
  auto is_bar = [&](const Dataset& d) { return d.type == "bar" || (d.type.empty() && model.type == "bar"); };
  // Counts only drawn bar datasets; unstacked bars divide the slot width by this count.
  int bar_count = 0;  // J: drawn bar datasets
  bool uses_y1 = false;
  for (const Dataset& d : model.datasets) {
    if (d.tooltip_only) continue;
    if (is_bar(d)) ++bar_count;
    if (AxisOf(d) == "y1") uses_y1 = true;
  }

  // Rows of four count every dataset, tooltip-only ones included, because legend places follow
  // dataset indices: 9 datasets give 3 rows and a height of 560 + 54 = 614.
  std::size_t legend_rows = (model.datasets.size() + 3) / 4;
  int height = std::max(600, 560 + 18 * static_cast<int>(legend_rows));
  std::string out;
  AppendDocumentHead(out, title, 1000, height);
  out += "<text x=\"60\" y=\"38\" font-size=\"22\">";
  AppendEscaped(out, title);
  out += "</text>";

  // Both axes are seeded so the tick code can read them even when no dataset uses them; unused,
  // each stays 0..0 until widened below.
  std::map<std::string, Range> ranges = {{"y", {}}, {"y1", {}}};
  for (const Dataset& d : model.datasets) {
    if (d.tooltip_only) continue;
    Range& range = ranges[AxisOf(d)];
    for (const auto& v : d.data) {
      if (v) range.include(*v);
    }
  }
  const std::size_t n = model.labels.size();
  auto stacks_on_y = [&](const Dataset& d) { return !d.tooltip_only && is_bar(d) && AxisOf(d) != "y1"; };
  // For each label, the positive and negative totals of the stacked y bars are added to the y
  // range, so it covers the top and bottom of every pile: values 3, 1, -4 and -4 give 4 and -8, so
  // y runs from -8 to 4.
  if (model.stacked) {
    for (std::size_t m = 0; m < n; ++m) {
      double positive = 0;
      double negative = 0;
      for (const Dataset& d : model.datasets) {
        if (!stacks_on_y(d) || m >= d.data.size() || !d.data[m]) continue;
        (*d.data[m] > 0 ? positive : negative) += *d.data[m];
      }
      ranges["y"].include(positive);
      ranges["y"].include(negative);
    }
  }
  for (auto& [axis, range] : ranges) {
    // A flat range would divide by zero in ValueY and ValueX; all-zero data becomes 0..1.
    if (range.max == range.min) range.max = range.min + 1;
  }

  // With no labels the document is closed here, with no ticks, legend or events.
  if (n == 0) {
    out += "<text x=\"60\" y=\"100\">No data in selected range</text></g></svg>";
    return WithFallbackFamilies(std::move(out));
  }

  const bool horizontal = model.index_axis == "y";
  // The plot is 860 wide from x 70, and rows are 380 high from y 85; with two labels a slot is 430
  // and centre(0) is 70 + 215 = 285.
  const double slot = 860.0 / static_cast<double>(n);
  const double row = 380.0 / static_cast<double>(n);
  auto centre = [&](std::size_t i) { return 70 + (static_cast<double>(i) + 0.5) * slot; };

  if (!horizontal) {
    const Range& y = ranges["y"];
    const Range& y1 = ranges["y1"];
    // Five ticks at quarters of each range; the + 4 puts the text baseline level with the value's
    // y.
    for (int k = 0; k <= 4; ++k) {
      double tick = y.min + (y.max - y.min) * k / 4;
      out += "<text x=\"62\" y=\"" + Fixed(ValueY(y, tick) + 4, 1) + "\" text-anchor=\"end\" font-size=\"11\">" +
             ThreeDigits(tick) + "</text>";
      if (uses_y1) {
        double tick1 = y1.min + (y1.max - y1.min) * k / 4;
        out += "<text x=\"938\" y=\"" + Fixed(ValueY(y1, tick1) + 4, 1) + "\" font-size=\"11\">" +
               ThreeDigits(tick1) + "</text>";
      }
    }
  }

  // Running sums of stacked bars per label: above and below zero.
  std::vector<double> stack_up(n, 0);
  std::vector<double> stack_down(n, 0);
  int bar_index = 0;
  for (std::size_t d = 0; d < model.datasets.size(); ++d) {
    const Dataset& dataset = model.datasets[d];
    if (dataset.tooltip_only) continue;
    // Only a text colour starting with # is used; a list or a name like "red" falls back to the
    // palette, and escaping covers a colour such as "#1&2".
    std::string colour = dataset.colour && dataset.colour->starts_with("#") ? *dataset.colour
                                                                             : std::string(kPalette[d % 5]);
    std::string fill = Escaped(colour);
    // Legend entries sit 225 apart in rows 18 high: dataset 5 goes to x 295, y 558.
    out += "<text x=\"" + std::to_string(70 + 225 * (d % 4)) + "\" y=\"" + std::to_string(540 + 18 * (d / 4)) +
           "\" font-size=\"12\" fill=\"" + fill + "\">";
    AppendEscaped(out, dataset.label);
    out += "</text>";

    const Range& range = ranges[AxisOf(dataset)];
    const bool bar = is_bar(dataset);
    // Only y bars pile up; bars on y1 in a stacked chart stand alone from 0.
    const bool stacked = model.stacked && AxisOf(dataset) != "y1";
    std::string path;
    bool pen_up = true;  // the next point starts a new piece of the line
    // Values past the last label are not drawn, although the range loop above already counted
    // them.
    const std::size_t points = std::min(dataset.data.size(), n);
    for (std::size_t m = 0; m < points; ++m) {
      // A missing value lifts the pen, so the next point starts a new piece of the line with M.
      if (!dataset.data[m]) {
        pen_up = true;
        continue;
      }
      const double v = *dataset.data[m];
      const std::string& label = model.labels[m];
      // In a horizontal chart every drawn dataset is a bar from 0 on the y range, whatever its
      // type, and each one writes its own row label.
      if (horizontal) {
        const Range& y = ranges["y"];
        // With 8 labels a row is 47.5, so label 6 starts at 85 + 285 = 370 and its bar is 33.25
        // high.
        double top = 85 + static_cast<double>(m) * row;
        double x0 = ValueX(y, 0);
        double x1 = ValueX(y, v);
        out += "<text x=\"220\" y=\"" + Fixed(top + 0.55 * row, 1) + "\" text-anchor=\"end\" font-size=\"12\">";
        AppendEscaped(out, label);
        out += "</text><rect x=\"" + Fixed(std::min(x0, x1), 1) + "\" y=\"" + Fixed(top, 1) + "\" width=\"" +
               Fixed(std::fabs(x1 - x0), 1) + "\" height=\"" + Fixed(0.7 * row, 1) + "\" fill=\"" + fill +
               "\"><title>";
        AppendPoint(out, label, dataset, v);
        out += "</title></rect>";
      } else if (bar) {
        double base = 0;
        if (stacked) {
          // Positive values pile on stack_up and negative ones on stack_down, so negative bars
          // hang down from 0; base is the pile before this value.
          double& sum = v >= 0 ? stack_up[m] : stack_down[m];
          base = sum;
          sum += v;
        }
        double width = 0.7 * slot;
        double x = centre(m) - 0.35 * slot;
        // Unstacked bar datasets split the slot's 70% between them: with two labels and two bar
        // datasets each bar is 150.5 wide, at x 134.5 and 285.
        if (!model.stacked && bar_count > 1) {
          width /= bar_count;
          x += bar_index * width;
        }
        double y0 = ValueY(range, base);
        double y1 = ValueY(range, base + v);
        out += "<rect x=\"" + Fixed(x, 1) + "\" y=\"" + Fixed(std::min(y0, y1), 1) + "\" width=\"" + Fixed(width, 1) +
               "\" height=\"" + Fixed(std::fabs(y1 - y0), 1) + "\" fill=\"" + fill + "\"><title>";
        AppendPoint(out, label, dataset, v);
        out += "</title></rect>";
      } else {
        double cx = centre(m);
        double cy = ValueY(range, v);
        out += "<circle cx=\"" + Fixed(cx, 1) + "\" cy=\"" + Fixed(cy, 1) + "\" r=\"2.5\" fill=\"" + fill +
               "\"><title>";
        AppendPoint(out, label, dataset, v);
        out += "</title></circle>";
        // Coordinates go into the path with two decimals; the circles above use one.
        path += (pen_up ? "M" : "L") + Fixed(cx, 2) + " " + Fixed(cy, 2) + " ";
        pen_up = false;
      }
    }
    if (!path.empty()) {
      out += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + fill + "\" stroke-width=\"2\"/>";
    }
    // Only bar datasets advance bar_index, so a line dataset between bars leaves no gap.
    if (bar) ++bar_index;
  }

  if (!horizontal) {
    for (const Event& event : model.events) {
      // The start date wins over date; the marker is a line over the whole plot height at the
      // centre of the date's slot.
      const std::string& date = event.start.empty() ? event.date : event.start;
      std::string x = Fixed(centre(EventSlot(model.labels, date)), 2);
      out += "<path d=\"M" + x + " 88 L" + x + " 480\" fill=\"none\" stroke=\"#94a3b8\" stroke-width=\"0.7\"/>" +
             "<circle cx=\"" + x + "\" cy=\"82\" r=\"4\" fill=\"#facc15\"><title>";
      AppendEscaped(out, date);
      out += ": ";
      AppendEscaped(out, event.name);
      out += "</title></circle>";
    }
    // step is n / 8 rounded up: 17 labels give step 3, so l0, l3 and on up to l15 are printed.
    const std::size_t step = (n + 7) / 8;
    for (std::size_t i = 0; i < n; i += step) {
      out += "<text x=\"" + Fixed(centre(i), 1) + "\" y=\"508\" text-anchor=\"middle\" font-size=\"11\">";
      AppendEscaped(out, model.labels[i]);
      out += "</text>";
    }
  }
  out += "</g></svg>";
  return WithFallbackFamilies(std::move(out));
}

}  // namespace tarn::charts
