// The human view, given documents with anything the service might send in
// them: whatever their texts hold, what reaches the terminal carries no
// control character but the line breaks of the view itself (no escape
// sequence of the service's can move the cursor or recolour the screen).
// The first byte is the terminal's width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/parse.h"
#include "view/document_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  tarn::view::ViewSettings settings;
  settings.width = 1 + data[0] % 160;
  auto document = tarn::json::parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!document) return 0;
  const auto shown = tarn::view::render_document(*document, settings);
  if (!shown) return 0;
  for (std::size_t i = 0; i < shown->size(); ++i) {
    const auto c = static_cast<unsigned char>((*shown)[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) std::abort();
    if (c == 0xc2 && i + 1 < shown->size() && static_cast<unsigned char>((*shown)[i + 1]) >= 0x80 &&
        static_cast<unsigned char>((*shown)[i + 1]) <= 0x9f) {
      std::abort();  // a C1 control character
    }
  }
  return 0;
}
