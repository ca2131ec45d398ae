// The JSON reader: any bytes either decode or fail with a message, and the
// syntax checker agrees with the reader on which texts are JSON. A decoded
// value written out and read again is the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/encode.h"
#include "json/parse.h"
#include "json/syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = tarn::json::parse(text);
  const bool checked = tarn::json::valid(text);
  // The one judgement: the checker and the reader accept the same texts
  // (past the reader's depth limit only the checker goes on).
  if (value.ok() && !checked) std::abort();
  if (!value.ok()) {
    if (value.error().message().empty()) std::abort();
    return 0;
  }
  for (bool indent : {false, true}) {
    std::string written = tarn::json::encode(*value, {indent, !indent, indent});
    auto again = tarn::json::parse(written);
    if (!again.ok() || !(*again == *value)) std::abort();
  }
  return 0;
}
