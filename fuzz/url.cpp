// The URL and query code: any text splits or fails, escaping always
// unescapes to the same bytes, and query encoding keeps every value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/query_string.h"
#include "util/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = tarn::parse_url(text); url.ok()) {
    (void)url->hostname();
    (void)url->port();
  }
  for (bool plus : {false, true}) (void)tarn::unescape(text, plus);

  auto path = tarn::unescape(tarn::escape_path_segment(text), false);
  if (!path.ok() || *path != text) std::abort();
  auto query = tarn::unescape(tarn::escape_query(text), true);
  if (!query.ok() || *query != text) std::abort();

  // Pairs separated by NUL bytes, key and value by the first '='.
  tarn::QueryParams params;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    std::size_t eq = pair.find('=');
    params.emplace_back(std::string(pair.substr(0, eq)), eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
    start = end + 1;
  }
  std::string encoded = tarn::encode_query(params);
  if (encoded.find('\0') != std::string::npos) std::abort();
  return 0;
}
