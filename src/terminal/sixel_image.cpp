#include <sixel/sixel.h>

#include <vector>

#include "terminal/inline_image.h"
#include "terminal/multiplexer.h"
#include "terminal/sixel_library.h"
#include "util/try.h"

namespace tarn::terminal {

namespace {

int append_to(char* data, int size, void* text) {
  static_cast<std::string*>(text)->append(data, static_cast<std::size_t>(size));
  return size;
}

Error sixel_error(SIXELSTATUS status) {
  return Error::plain(std::string("encode sixel: ") + sixel_helper_format_error(status));
}

}  // namespace

Result<std::string> sixel_image(const Pixels& image, bool tmux) {
  TRY(require_libsixel());
  // The chart is opaque: its colour channels are all that is drawn.
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) rgb.insert(rgb.end(), &image.rgba[i], &image.rgba[i] + 3);

  std::string encoded;
  sixel_output_t* output = nullptr;
  if (SIXELSTATUS s = sixel_output_new(&output, append_to, &encoded, nullptr); SIXEL_FAILED(s)) return sixel_error(s);
  sixel_dither_t* dither = nullptr;
  SIXELSTATUS status = sixel_dither_new(&dither, 256, nullptr);
  if (SIXEL_SUCCEEDED(status)) {
    status = sixel_dither_initialize(dither, rgb.data(), image.width, image.height, SIXEL_PIXELFORMAT_RGB888,
                                     SIXEL_LARGE_AUTO, SIXEL_REP_AUTO, SIXEL_QUALITY_AUTO);
  }
  if (SIXEL_SUCCEEDED(status)) status = sixel_encode(rgb.data(), image.width, image.height, 3, dither, output);
  if (dither != nullptr) sixel_dither_unref(dither);
  sixel_output_unref(output);
  if (SIXEL_FAILED(status)) return sixel_error(status);
  return (tmux ? through_tmux(encoded) : encoded) + "\n";
}

}  // namespace tarn::terminal
