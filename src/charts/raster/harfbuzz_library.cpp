// HarfBuzz, loaded on first use.
//
// Only rasterising commands shape text, so the program is not linked with
// the shaper: these definitions of the entry points the rasteriser uses
// open the library when one of them is first called and forward to it.
#include <hb.h>

#include "charts/raster/raster_libraries.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libharfbuzz.so.0", "libharfbuzz0b");

namespace tarn::charts {

Error require_harfbuzz() { return on_demand_library().require(); }

}  // namespace tarn::charts

extern "C" {

hb_blob_t* hb_blob_create(const char* data, unsigned int length, hb_memory_mode_t mode, void* user_data,
                          hb_destroy_func_t destroy) {
  TARN_FORWARD(hb_blob_create);
  return real(data, length, mode, user_data, destroy);
}

hb_blob_t* hb_blob_create_from_file_or_fail(const char* file_name) {
  TARN_FORWARD(hb_blob_create_from_file_or_fail);
  return real(file_name);
}

void hb_blob_destroy(hb_blob_t* blob) {
  TARN_FORWARD(hb_blob_destroy);
  real(blob);
}

hb_face_t* hb_face_create(hb_blob_t* blob, unsigned int index) {
  TARN_FORWARD(hb_face_create);
  return real(blob, index);
}

void hb_face_destroy(hb_face_t* face) {
  TARN_FORWARD(hb_face_destroy);
  real(face);
}

hb_font_t* hb_font_create(hb_face_t* face) {
  TARN_FORWARD(hb_font_create);
  return real(face);
}

void hb_font_destroy(hb_font_t* font) {
  TARN_FORWARD(hb_font_destroy);
  real(font);
}

void hb_font_set_scale(hb_font_t* font, int x_scale, int y_scale) {
  TARN_FORWARD(hb_font_set_scale);
  real(font, x_scale, y_scale);
}

hb_buffer_t* hb_buffer_create(void) {
  TARN_FORWARD(hb_buffer_create);
  return real();
}

void hb_buffer_destroy(hb_buffer_t* buffer) {
  TARN_FORWARD(hb_buffer_destroy);
  real(buffer);
}

void hb_buffer_add_utf8(hb_buffer_t* buffer, const char* text, int text_length, unsigned int item_offset,
                        int item_length) {
  TARN_FORWARD(hb_buffer_add_utf8);
  real(buffer, text, text_length, item_offset, item_length);
}

void hb_buffer_guess_segment_properties(hb_buffer_t* buffer) {
  TARN_FORWARD(hb_buffer_guess_segment_properties);
  real(buffer);
}

void hb_shape(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features, unsigned int num_features) {
  TARN_FORWARD(hb_shape);
  real(font, buffer, features, num_features);
}

hb_glyph_info_t* hb_buffer_get_glyph_infos(hb_buffer_t* buffer, unsigned int* length) {
  TARN_FORWARD(hb_buffer_get_glyph_infos);
  return real(buffer, length);
}

hb_glyph_position_t* hb_buffer_get_glyph_positions(hb_buffer_t* buffer, unsigned int* length) {
  TARN_FORWARD(hb_buffer_get_glyph_positions);
  return real(buffer, length);
}

}  // extern "C"
