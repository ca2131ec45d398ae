/*
 * Renders a JSON result document as text for a terminal. render_document sends a top-level list of
 * objects to a table and leaves wishlists.summary to its own view when that view yields text.
 * Otherwise it writes a heading, then the document's own members, then its "data" member.
 * render_object prints plain values as aligned lines and passes each list or nested object to
 * render_members_of, which puts a small object on one line or recurses; lists of objects go to
 * render_table_of. A Page carries the width and style that every step uses and collects the text.
 */
#include "view/document_view.h"

#include <algorithm>

#include "util/strings.h"
#include "view/date_text.h"
#include "view/number_text.h"
#include "view/sparkline.h"
#include "view/table.h"
#include "view/text_width.h"
#include "view/wishlist_summary_view.h"

namespace tarn::view {

namespace {

using json::Value;

// styled_line keeps the styled text only when the plain one fits; otherwise it cuts the plain
// text, so styling never counts toward the width or gets cut.
struct Page {
  ViewSettings settings;
  Style style;
  std::string text;

  void line(std::string_view content) {
    text += fit_text(content, settings.width);
    text += '\n';
  }
  void styled_line(std::string_view plain, const std::string& styled) {
    text += text_width(plain) <= settings.width ? styled : fit_text(plain, settings.width);
    text += '\n';
  }
  // A newline is added only when the text has at least two characters and does not already end in
  // a blank line, so gaps never stack.
  void gap() {
    if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") != 0) text += '\n';
  }
};

bool is_scalar(const Value& v) { return !v.is_array() && !v.is_object(); }

bool is_table(const Value& v) {
  // An empty list is no table; value_text shows it as "none".
  if (!v.is_array() || v.as_array().empty()) return false;
  return std::all_of(v.as_array().begin(), v.as_array().end(), [](const Value& e) { return e.is_object(); });
}

// Nested values inside a list show as "…": ["a", {}] gives "a, …".
std::string value_text(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: return "–";
    case Value::Kind::boolean: return v.as_bool() ? "yes" : "no";
    case Value::Kind::number: return number_text(v.as_number());
    case Value::Kind::string: {
      if (auto date = date_text(v.as_string())) return *date;
      return printable_line(v.as_string());
    }
    case Value::Kind::array: {
      std::vector<std::string> parts;
      for (const Value& e : v.as_array()) parts.push_back(is_scalar(e) ? value_text(e) : "…");
      return parts.empty() ? "none" : join(parts, ", ");
    }
    case Value::Kind::object: return "…";
  }
  return {};
}

// "click_through_rate" → "Click through rate"; "unique_visitors" as a
// column title → "UNIQUE VISITORS".
std::string label(std::string_view key) {
  std::string out = replace_all(printable_line(key), "_", " ");
  // Only an ASCII lower-case first letter is raised.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}
std::string column_title(std::string_view key) {
  std::string out = replace_all(printable_line(key), "_", " ");
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void render_table_of(Page& page, const json::Array& rows) {
  // Columns: every key that holds a plain value in some row, in the order
  // first met; keys holding lists or objects are left out.
  std::vector<std::string> keys;
  std::vector<std::string> nested;
  for (const Value& row : rows) {
    for (const json::Member& m : row.as_object()) {
      const std::string key(m.key());
      if (!is_scalar(m.value)) {
        if (std::find(nested.begin(), nested.end(), key) == nested.end()) nested.push_back(key);
      } else if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(key);
      }
    }
  }
  // A key that holds a list or object in any row is dropped, even where other rows hold plain
  // values under it.
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [&](const std::string& k) { return std::find(nested.begin(), nested.end(), k) != nested.end(); }),
             keys.end());
  // With no plain column left, only the count is printed: "3 entries".
  if (keys.empty()) {
    page.line(std::to_string(rows.size()) + " entries");
    return;
  }

  // Dates lead, then the other texts (names, titles), then the numbers;
  // within each, the keys' own order.
  enum Kind { Date, Text, Number };
  // Null and absent values are ignored. A key is Number when every other value is a number and
  // Date when every one is a date text; it is Text when no row has a value. Kind's order, Date
  // before Text before Number, is the column order.
  auto kind_of = [&](const std::string& key) {
    bool numbers = true, dates = true, any = false;
    for (const Value& row : rows) {
      const Value* v = row.find(key);
      if (v == nullptr || v->is_null()) continue;
      any = true;
      if (!v->is_number()) numbers = false;
      if (!v->is_string() || !looks_like_date(v->as_string())) dates = false;
    }
    if (!any) return Text;
    return numbers ? Number : dates ? Date : Text;
  };
  std::vector<std::pair<Kind, std::string>> ordered;
  for (const std::string& key : keys) ordered.emplace_back(kind_of(key), key);
  // An id leads the texts: it is what the next command takes.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    // stable_sort keeps first-met order within a kind, and the comparator moves only "id" ahead
    // within its kind.
    return a.first != b.first ? a.first < b.first : (a.second == "id" && b.second != "id");
  });
  keys.clear();
  std::vector<bool> numeric;
  Table table;
  for (const auto& [kind, key] : ordered) {
    keys.push_back(key);
    numeric.push_back(kind == Number);
    table.columns.push_back({column_title(key), kind == Number, kind != Text || key == "id"});
  }
  // Identifiers and links are for programs: the first to go when the
  // table is wider than the terminal.
  // Each cell's text, made once.
  std::vector<std::vector<std::string>> cells;
  for (const Value& row : rows) {
    std::vector<std::string> texts;
    for (const std::string& key : keys) {
      const Value* v = row.find(key);
      texts.push_back(v == nullptr ? std::string() : value_text(*v));
    }
    cells.push_back(std::move(texts));
  }
  // Each column counts its widest cell or title plus two spaces of separation.
  auto natural_width = [&] {
    std::size_t total = 0;
    for (std::size_t c = 0; c < keys.size(); ++c) {
      std::size_t w = text_width(table.columns[c].title);
      for (const auto& texts : cells) w = std::max(w, text_width(texts[c]));
      total += w + 2;
    }
    return total;
  };
  // Identifiers with digits in them are made by the service; those of
  // words (a chart's "wishlist_development") are what a person types next.
  auto for_programs = [&](const std::string& key) {
    auto ends = [&](std::string_view suffix) {
      return key.size() >= suffix.size() && std::string_view(key).substr(key.size() - suffix.size()) == suffix;
    };
    // url columns always count. id columns count only when some row holds a number or a text with
    // a digit, so "wishlist_development" stays.
    if (key == "url" || ends("_url")) return true;
    if (key != "id" && !ends("_id")) return false;
    return std::any_of(rows.begin(), rows.end(), [&](const Value& row) {
      const Value* v = row.find(key);
      return v != nullptr && (v->is_number() || v->as_string().find_first_of("0123456789") != std::string_view::npos);
    });
  };
  // The +2 offsets the two spaces natural_width adds after the last column. Once the table is too
  // wide, every such column is dropped, not only as many as are needed to fit.
  if (keys.size() > 1 && natural_width() > page.settings.width + 2) {
    // Walking from the right keeps the unvisited indices valid through each erase. keys, numeric,
    // columns and every cell row lose the same index so they stay aligned, and the last remaining
    // column is never dropped.
    for (std::size_t c = keys.size(); c-- > 0;) {
      if (!for_programs(keys[c]) || keys.size() == 1) continue;
      keys.erase(keys.begin() + static_cast<long>(c));
      numeric.erase(numeric.begin() + static_cast<long>(c));
      table.columns.erase(table.columns.begin() + static_cast<long>(c));
      for (auto& texts : cells) texts.erase(texts.begin() + static_cast<long>(c));
      ++table.left_out;
    }
  }
  table.rows = std::move(cells);
  page.text += render_table(table, page.settings.width, page.style);

  // Rows that run over dates are a time series: a sparkline per number column.
  // A series runs forward in time; a list of events, newest first, is none.
  bool dated = rows.size() >= 2 && !numeric.front();
  std::string_view previous;
  for (const Value& row : rows) {
    const Value* v = dated ? row.find(keys.front()) : nullptr;
    dated = v != nullptr && v->is_string() && looks_like_date(v->as_string()) && v->as_string() > previous;
    if (dated) previous = v->as_string();
  }
  if (!dated) return;
  std::size_t name_width = 0;
  for (std::size_t c = 0; c < keys.size(); ++c) {
    // Titles of numeric columns are padded to the widest one so the sparklines start in one
    // column.
    if (numeric[c]) name_width = std::max(name_width, text_width(column_title(keys[c])));
  }
  bool first_line = true;
  for (std::size_t c = 0; c < keys.size(); ++c) {
    if (!numeric[c]) continue;
    std::vector<double> series;
    // Missing or non-number values count as 0. If every value is whole the sum is shown, otherwise
    // the mean: [1.5, 2.5] gives 2 on average.
    bool whole = true;
    double total = 0;
    for (const Value& row : rows) {
      const Value* v = row.find(keys[c]);
      const double x = v != nullptr && v->is_number() ? v->as_number() : 0;
      if (x != static_cast<double>(static_cast<long long>(x))) whole = false;
      series.push_back(x);
      total += x;
    }
    const std::string name = pad_text(column_title(keys[c]), name_width);
    const std::string spark = sparkline(series);
    const std::string summary = whole ? number_text(total) + " in total"
                                      : number_text(total / static_cast<double>(series.size())) + " on average";
    // A blank line separates the sparklines from the table.
    if (first_line) page.text += '\n';
    first_line = false;
    page.styled_line(name + "  " + spark + "  " + summary,
                     page.style.dim(name) + "  " + page.style.accent(spark) + "  " + summary);
  }
}

void render_object(Page& page, const Value& object, const std::vector<std::string_view>& skip, int depth);

// `sole_table`: the only list of its object, whose heading would say nothing.
void render_members_of(Page& page, const Value& value, std::string_view key, int depth, bool sole_table) {
  // Plain values and lists that are no table were printed by render_object, so for them this
  // returns at once.
  if (!is_table(value) && !value.is_object()) return;
  const std::string title = label(key);
  // An object of a few plain values fits on one line under its title's name:
  // "Totals  additions 1,166 · deletions 106 · net 1,060".
  if (value.is_object() && !value.as_object().empty() &&
      std::all_of(value.as_object().begin(), value.as_object().end(),
                  [](const json::Member& m) { return is_scalar(m.value); })) {
    // Indentation is two spaces per level, capped at eight.
    const std::string indent(static_cast<std::size_t>(std::min(depth, 4)) * 2, ' ');
    std::string plain = indent + title + ":";
    std::string styled = indent + page.style.bold(title) + ":";
    for (const json::Member& m : value.as_object()) {
      const std::string name = replace_all(printable_line(m.key()), "_", " ");
      const std::string text = value_text(m.value);
      plain += " " + name + " " + text + ",";
      styled += " " + page.style.dim(name) + " " + text + ",";
    }
    // Drops the comma after the last member.
    plain.pop_back();
    styled.pop_back();
    // A line too wide falls through to the heading and the nested rendering below.
    if (text_width(plain) <= page.settings.width) {
      page.styled_line(plain, styled);
      return;
    }
  }
  page.gap();
  // A sole table gets no heading, but an object always does.
  if (!sole_table || value.is_object()) page.styled_line(title, page.style.bold(title));
  if (value.is_object()) {
    render_object(page, value, {}, depth + 1);
  } else {
    render_table_of(page, value.as_array());
  }
}

void render_object(Page& page, const Value& object, const std::vector<std::string_view>& skip, int depth) {
  // Plain values first, aligned; then each list and nested object under a heading.
  std::size_t key_width = 0;
  for (const json::Member& m : object.as_object()) {
    if (std::find(skip.begin(), skip.end(), m.key()) != skip.end()) continue;
    if (is_scalar(m.value) || (m.value.is_array() && !is_table(m.value))) {
      key_width = std::max(key_width, text_width(label(m.key())));
    }
  }
  const std::string indent(static_cast<std::size_t>(std::min(depth, 4)) * 2, ' ');
  for (const json::Member& m : object.as_object()) {
    if (std::find(skip.begin(), skip.end(), m.key()) != skip.end()) continue;
    if (!(is_scalar(m.value) || (m.value.is_array() && !is_table(m.value)))) continue;
    const std::string name = indent + pad_text(label(m.key()), key_width);
    const std::string value = value_text(m.value);
    page.styled_line(name + "  " + value, page.style.dim(name) + "  " + value);
  }
  // Counting the tables first lets render_members_of leave off the heading of a list that is its
  // object's only one.
  std::size_t tables = 0;
  for (const json::Member& m : object.as_object()) {
    if (std::find(skip.begin(), skip.end(), m.key()) == skip.end() && is_table(m.value)) ++tables;
  }
  for (const json::Member& m : object.as_object()) {
    if (std::find(skip.begin(), skip.end(), m.key()) != skip.end()) continue;
    // Every member not skipped is passed on; plain ones return there at once.
    render_members_of(page, m.value, m.key(), depth, tables == 1);
  }
}

std::string_view text_at(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string_view();
}

// "Wishlists history · my-game · Fri 11 Dec 2026 to Thu 17 Dec 2026".
std::string heading(const Value& document) {
  // The command's dots become spaces before label, so "wishlists.history" gives "Wishlists
  // history". A range shows as from and to only when both are texts; otherwise its scope is used.
  std::vector<std::string> parts;
  if (auto command = text_at(document, "command"); !command.empty()) parts.push_back(label(replace_all(command, ".", " ")));
  if (auto project = text_at(document, "project"); !project.empty()) parts.push_back(printable_line(project));
  if (const Value* range = document.find("range"); range != nullptr && range->is_object()) {
    auto from = text_at(*range, "from");
    auto to = text_at(*range, "to");
    if (!from.empty() && !to.empty()) {
      parts.push_back(date_text(from).value_or(printable_line(from)) + " to " + date_text(to).value_or(printable_line(to)));
    } else if (auto scope = text_at(*range, "scope"); !scope.empty()) {
      parts.push_back(replace_all(printable_line(scope), "_", " "));
    }
  }
  return join(parts, " · ");
}

}  // namespace

std::optional<std::string> render_document(const json::Value& document, const ViewSettings& settings) {
  const Style style(settings.colour);
  if (is_table(document)) {  // a list, as --fields may leave one
    Page page{settings, style, {}};
    render_table_of(page, document.as_array());
    return page.text;
  }
  // No text comes back for a value that is neither a table nor an object, or for a document with
  // an "error" member.
  if (!document.is_object() || document.find("error") != nullptr) return std::nullopt;
  if (text_at(document, "command") == "wishlists.summary") {
    // If the summary view yields nothing, the general rendering below is used.
    if (auto sentences = render_wishlist_summary(document, settings.width, style)) return sentences;
  }

  Page page{settings, style, {}};
  const std::string title = heading(document);
  if (!title.empty()) {
    page.styled_line(title, style.bold(title));
    page.text += '\n';
  }
  // What the heading already says, and what only a program needs.
  std::vector<std::string_view> skip = {"contract", "command", "project", "range", "provenance"};
  // data is skipped in the first pass so that it is rendered last, after a gap.
  const Value* data = document.find("data");
  if (data != nullptr) skip.push_back("data");
  render_object(page, document, skip, 0);
  if (data != nullptr) {
    if (data->is_object()) {
      // Members of data that repeat the heading are hidden: product when equal to project, and
      // start_date and end_date when equal to the range's from and to.
      std::vector<std::string_view> repeated;
      const Value* range = document.find("range");
      auto same = [&](std::string_view key, std::string_view expected) {
        if (!expected.empty() && text_at(*data, key) == expected) repeated.push_back(key);
      };
      same("product", text_at(document, "project"));
      if (range != nullptr && range->is_object()) {
        same("start_date", text_at(*range, "from"));
        same("end_date", text_at(*range, "to"));
      }
      page.gap();
      render_object(page, *data, repeated, 0);
    } else if (is_table(*data)) {
      page.gap();
      render_table_of(page, data->as_array());
    } else {
      page.line(value_text(*data));
    }
  }
  while (page.text.size() >= 2 && page.text.compare(page.text.size() - 2, 2, "\n\n") == 0) page.text.pop_back();
  if (page.text.size() > 0 && page.text[0] == '\n') page.text.erase(0, 1);
  return page.text;
}

}  // namespace tarn::view
