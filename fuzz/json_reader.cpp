// The JSON reader: any bytes either decode or fail with a message, and the
// syntax checker agrees with the reader on which texts are JSON. A decoded
// value written out and read again is the same value. The readers that
// work in place agree too: the piecewise validator accepts exactly what the
// reader decodes, wherever the text is cut, and a valid text written from
// its own bytes is what the encoder writes of its decoded value, also when
// it steps over containers at the ends the validator noted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/encode.h"
#include "json/parse.h"
#include "json/raw_encode.h"
#include "json/syntax.h"
#include "json/text_validator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = tarn::json::parse(text);
  const bool checked = tarn::json::valid(text);
  // The one judgement: the checker and the reader accept the same texts
  // (past the reader's depth limit only the checker goes on).
  if (value.ok() && !checked) std::abort();
  tarn::json::TextValidator pieces(0);  // notes every container's end
  const std::size_t cut = size == 0 ? 0 : data[0] % size;
  pieces.feed(text.substr(0, cut));
  pieces.feed(text.substr(cut));
  if (pieces.finish() != value.ok()) std::abort();
  if (!value.ok()) {
    if (value.error().message().empty()) std::abort();
    return 0;
  }
  pieces.ends().attach(text);
  for (bool indent : {false, true}) {
    tarn::json::EncodeOptions options{indent, !indent, false};
    std::string written = tarn::json::encode(*value, options);
    std::string in_place;
    tarn::json::RawEncoder raw(in_place, options);
    raw.value(tarn::json::RawValue(text, indent ? &pieces.ends() : nullptr));
    if (in_place != written) std::abort();
    auto again = tarn::json::parse(written);
    if (!again.ok() || !(*again == *value)) std::abort();
  }
  return 0;
}
