// The libsixel entry points the sixel encoder uses, opened on first use:
// only `charts show` on a sixel terminal needs them.
#include <sixel/sixel.h>

#include "terminal/sixel_library.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libsixel.so.1", "libsixel1");

namespace tarn::terminal {

Error require_libsixel() { return on_demand_library().require(); }

}  // namespace tarn::terminal

extern "C" {

SIXELSTATUS sixel_output_new(sixel_output_t** output, sixel_write_function fn_write, void* priv,
                             sixel_allocator_t* allocator) {
  TARN_FORWARD(sixel_output_new);
  return real(output, fn_write, priv, allocator);
}

void sixel_output_unref(sixel_output_t* output) {
  TARN_FORWARD(sixel_output_unref);
  real(output);
}

SIXELSTATUS sixel_dither_new(sixel_dither_t** ppdither, int ncolors, sixel_allocator_t* allocator) {
  TARN_FORWARD(sixel_dither_new);
  return real(ppdither, ncolors, allocator);
}

void sixel_dither_unref(sixel_dither_t* dither) {
  TARN_FORWARD(sixel_dither_unref);
  real(dither);
}

SIXELSTATUS sixel_dither_initialize(sixel_dither_t* dither, unsigned char* data, int width, int height,
                                    int pixelformat, int method_for_largest, int method_for_rep, int quality_mode) {
  TARN_FORWARD(sixel_dither_initialize);
  return real(dither, data, width, height, pixelformat, method_for_largest, method_for_rep, quality_mode);
}

SIXELSTATUS sixel_encode(unsigned char* pixels, int width, int height, int depth, sixel_dither_t* dither,
                         sixel_output_t* context) {
  TARN_FORWARD(sixel_encode);
  return real(pixels, width, height, depth, dither, context);
}

char const* sixel_helper_format_error(SIXELSTATUS status) {
  TARN_FORWARD(sixel_helper_format_error);
  return real(status);
}

}  // extern "C"
