// Duration parsing: any text parses or fails with a message, and what
// parses is written canonically and reads back to the same duration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/duration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = tarn::parse_duration(text);
  if (!parsed.ok()) {
    if (parsed.error().message().empty()) std::abort();
    return 0;
  }
  auto again = tarn::parse_duration(tarn::format_duration(*parsed));
  if (!again.ok() || *again != *parsed) std::abort();
  return 0;
}
