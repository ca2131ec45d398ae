/*
 * Sorts the parameters by key alone, with a stable sort so that values of a repeated key keep
 * their given order, then joins the escaped key=value pairs with '&'.
 */
#include "util/query_string.h"

#include <algorithm>

#include "util/url.h"

namespace tarn {

std::string encode_query(QueryParams params) {
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += '&';
    out += escape_query(key);
    out += '=';
    out += escape_query(value);
  }
  return out;
}

}  // namespace tarn
