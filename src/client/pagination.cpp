// Gathering every page of the four pageable list routes.
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "client/command_error.h"
#include "client/api_client.h"
#include "json/encode.h"
#include "json/parse.h"
#include "util/query_string.h"
#include "util/strings.h"
#include "util/try.h"
#include "util/url.h"

namespace tarn::client {

namespace {

constexpr std::size_t kMaxPages = 10000;
constexpr std::size_t kMaxItems = 1000000;

struct PageableRoute {
  std::string_view path;
  std::string_view items_key;
  bool cursor;  // paged by "next_cursor", else by offset
};

constexpr PageableRoute kPageableRoutes[] = {
    {"/api/reviews", "rows", false},
    {"/api/content/assets", "assets", true},
    {"/api/publishing/library", "items", false},
    {"/api/socials/events-page", "events", false},
};

using Query = std::map<std::string, std::vector<std::string>>;

Result<Query> parse_query(std::string_view text) {
  Query query;
  for (const std::string& piece : split(text, "&")) {
    if (piece.empty()) continue;
    std::size_t eq = piece.find('=');
    auto key = unescape(std::string_view(piece).substr(0, eq), true);
    auto value = unescape(eq == std::string::npos ? std::string_view() : std::string_view(piece).substr(eq + 1), true);
    if (!key) return key.error();
    if (!value) return value.error();
    query[*key].push_back(*value);
  }
  return query;
}

std::string encode(const Query& query) {
  QueryParams params;
  for (const auto& [key, values] : query) {
    for (const std::string& value : values) params.emplace_back(key, value);
  }
  return encode_query(std::move(params));
}

// strconv.Atoi-like: an optional sign and decimal digits, nothing else.
bool parse_whole(std::string_view text, long long& out) {
  if (text.empty()) return false;
  std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long value = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return false;
    if (value > (9223372036854775807LL - 9) / 10) return false;
    value = value * 10 + (text[j] - '0');
  }
  out = text[0] == '-' ? -value : value;
  return true;
}

}  // namespace

Result<std::string> ApiClient::all_pages(const ContextPtr& ctx, const std::string& path, std::size_t max_bytes) {
  std::size_t question = path.find('?');
  std::string route = path.substr(0, question);
  const PageableRoute* pageable = nullptr;
  for (const PageableRoute& r : kPageableRoutes) {
    if (r.path == route) pageable = &r;
  }
  if (pageable == nullptr) {
    return Error::plain("--all is not supported for this operation; inspect its paging fields with --help");
  }
  auto parsed =
      parse_query(question == std::string::npos ? std::string_view() : std::string_view(path).substr(question + 1));
  if (!parsed) return parsed.error();
  Query query = std::move(*parsed);
  if (query["limit"].empty() || query["limit"].front().empty()) query["limit"] = {"200"};
  long long offset = 0;
  if (auto it = query.find("offset"); it != query.end() && !it->second.empty()) {
    if (!parse_whole(it->second.front(), offset)) offset = 0;
  }

  const std::string items_key(pageable->items_key);
  json::Object first;
  json::Array items;
  std::set<std::string> cursors;
  bool have_total = false;
  long long total = 0;
  std::size_t pages = 0;
  // Under a byte cap: the items' compact JSON so far (with the commas
  // between them), and whether an item was left out for it.
  std::size_t item_bytes = 0;
  bool capped = false;
  json::Value resume;  // the query values that go on from where a capped gathering stopped
  ProgressScope status(progress_or_silent(progress));
  for (;; ++pages) {
    if (pages == kMaxPages) return Error::plain("pagination page limit exceeded");
    TRY_ASSIGN(auto body, request_json(ctx, "GET", route + "?" + encode(query)));
    TRY_ASSIGN(auto decoded, json::parse(body));
    if (!decoded.is_object()) {
      return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(decoded)) + " into page object");
    }
    json::Object page = std::move(decoded.as_object());

    std::size_t count = 0;
    const std::size_t items_before_page = items.size();
    if (json::Value* list = page.find(items_key); list != nullptr) {
      if (!list->is_array()) return Error::plain("unexpected paginated " + items_key + " response");
      count = list->as_array().size();
      for (json::Value& item : list->as_array()) {
        if (max_bytes > 0) {
          const std::size_t size = json::compact(item).size() + (items.empty() ? 0 : 1);
          if (item_bytes + size > max_bytes) {
            capped = true;
            break;
          }
          item_bytes += size;
        }
        items.push_back(std::move(item));
      }
      *list = json::Array{};
    }
    if (items.size() > kMaxItems) return Error::plain("export exceeded one million rows; narrow filters");

    const json::Value* has_more = page.find("has_more");
    bool more = has_more != nullptr && has_more->is_bool() && has_more->as_bool();
    if (const json::Value* t = page.find("total"); t != nullptr && t->is_number()) {
      long long this_total = static_cast<long long>(t->as_number());
      if (have_total && this_total != total) {
        return command_error("pagination_changed", "Source changed while paging; retry with a narrower date range");
      }
      have_total = true;
      total = this_total;
      if (has_more == nullptr || !has_more->is_bool()) more = offset + static_cast<long long>(count) < total;
    }

    std::string next_cursor;
    if (const json::Value* c = page.find("next_cursor"); c != nullptr && c->is_string()) {
      next_cursor = std::string(c->as_string());
    }
    const json::Value* page_limit = page.find("limit");
    double limit = page_limit != nullptr && page_limit->is_number() ? page_limit->as_number() : 0;
    if (capped) {
      // Where a further call goes on: the offset of the first item left
      // out, or the cursor that fetched this page when none of it was kept.
      const long long kept = static_cast<long long>(items.size() - items_before_page);
      if (!pageable->cursor) {
        resume = json::Object{{"offset", offset + kept}};
      } else if (kept == 0 && query.count("cursor") > 0) {
        resume = json::Object{{"cursor", query["cursor"].front()}};
      }
    }
    if (pages == 0) first = std::move(page);
    status->show("Fetched " + std::to_string(pages + 1) + (pages == 0 ? " page, " : " pages, ") +
                   std::to_string(items.size()) + (items.size() == 1 ? " item" : " items") +
                   (have_total ? " of " + std::to_string(total) : std::string()));

    if (!more || capped) break;
    if (pageable->cursor) {
      if (next_cursor.empty() || !cursors.insert(next_cursor).second) {
        return Error::plain("server pagination cursor did not advance");
      }
      query["cursor"] = {next_cursor};
    } else {
      long long step = limit > 0 ? static_cast<long long>(std::trunc(limit)) : static_cast<long long>(count);
      if (step < 1 || count == 0) return Error::plain("server pagination did not advance");
      offset += step;
      query["offset"] = {std::to_string(offset)};
    }
  }

  const std::size_t returned = items.size();
  first.set(items_key, std::move(items));
  json::Object pagination{{"all", true},
                          {"consistency", "live source; totals checked between pages"},
                          {"pages", pages + 1},
                          {"returned", returned}};
  if (capped) {
    pagination.set("max_bytes", max_bytes);
    pagination.set("bytes", item_bytes);
    if (have_total) pagination.set("total", total);
    if (!resume.is_null()) pagination.set("resume", std::move(resume));
  }
  first.set("pagination", std::move(pagination));
  first.set("has_more", capped);
  first.erase("next_cursor");
  return json::compact(first);
}

}  // namespace tarn::client
