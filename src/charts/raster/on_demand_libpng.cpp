// The libpng entry points the PNG encoder (and the tests' decoder) use,
// opened on first use: only a PNG export writes one.
#include <png.h>

#include <cstdlib>

#include "charts/raster/raster_libraries.h"
#include "util/shared_library.h"

// The library file to open, and the package that require() names when the file cannot be loaded.
TARN_ON_DEMAND_LIBRARY("libpng16.so.16", "libpng16-16");

namespace tarn::charts {

// encode_png checks this before its first libpng call, as raster_libraries.h requires.
Error require_libpng() { return on_demand_library().require(); }

}  // namespace tarn::charts

// libpng's error path jumps over these frames (longjmp to the caller's
// setjmp); they hold nothing that needs unwinding.
extern "C" {

// Like the FreeType forwarders, each definition hands its arguments unchanged to `real` from
// TARN_FORWARD. png_encoder creates the write struct with its own `fail` as error_fn and an Output
// as error_ptr, so libpng errors end up in fail.
png_structp png_create_write_struct(png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,
                                    png_error_ptr warn_fn) {
  TARN_FORWARD(png_create_write_struct);
  return real(user_png_ver, error_ptr, error_fn, warn_fn);
}

png_infop png_create_info_struct(png_const_structrp png_ptr) {
  TARN_FORWARD(png_create_info_struct);
  return real(png_ptr);
}

void png_destroy_write_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr) {
  TARN_FORWARD(png_destroy_write_struct);
  real(png_ptr_ptr, info_ptr_ptr);
}

// libpng's png_jmpbuf macro, which write_rows uses right before setjmp, expands to a call of this
// function, so the jump buffer is also fetched through the forwarder.
jmp_buf* png_set_longjmp_fn(png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size) {
  TARN_FORWARD(png_set_longjmp_fn);
  return real(png_ptr, longjmp_fn, jmp_buf_size);
}

// png.h declares both this function and png_error as never returning; the abort keeps each
// definition from falling off its end should `real` come back.
void png_longjmp(png_const_structrp png_ptr, int val) {
  TARN_FORWARD(png_longjmp);
  real(png_ptr, val);
  std::abort();  // not reached: libpng jumps away
}

// append_bytes calls this when the output cannot grow. libpng then runs the error_fn, fail, which
// copies the message into Output and jumps back to write_rows' setjmp.
void png_error(png_const_structrp png_ptr, png_const_charp error_message) {
  TARN_FORWARD(png_error);
  real(png_ptr, error_message);
  std::abort();  // not reached: libpng jumps away
}

// Returns the error_ptr given at creation: the Output whose failure buffer fail fills.
png_voidp png_get_error_ptr(png_const_structrp png_ptr) {
  TARN_FORWARD(png_get_error_ptr);
  return real(png_ptr);
}

// Returns the io_ptr set by png_set_write_fn: the Output that append_bytes appends to.
png_voidp png_get_io_ptr(png_const_structrp png_ptr) {
  TARN_FORWARD(png_get_io_ptr);
  return real(png_ptr);
}

void png_set_write_fn(png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn,
                      png_flush_ptr output_flush_fn) {
  TARN_FORWARD(png_set_write_fn);
  real(png_ptr, io_ptr, write_data_fn, output_flush_fn);
}

void png_set_IHDR(png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height,
                  int bit_depth, int color_type, int interlace_method, int compression_method, int filter_method) {
  TARN_FORWARD(png_set_IHDR);
  real(png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method,
       filter_method);
}

void png_set_compression_level(png_structrp png_ptr, int level) {
  TARN_FORWARD(png_set_compression_level);
  real(png_ptr, level);
}

void png_set_filter(png_structrp png_ptr, int method, int filters) {
  TARN_FORWARD(png_set_filter);
  real(png_ptr, method, filters);
}

void png_write_info(png_structrp png_ptr, png_const_inforp info_ptr) {
  TARN_FORWARD(png_write_info);
  real(png_ptr, info_ptr);
}

// libpng expects png_write_info first, then one call per image row from top to bottom, then
// png_write_end; write_rows keeps that order.
void png_write_row(png_structrp png_ptr, png_const_bytep row) {
  TARN_FORWARD(png_write_row);
  real(png_ptr, row);
}

void png_write_end(png_structrp png_ptr, png_inforp info_ptr) {
  TARN_FORWARD(png_write_end);
  real(png_ptr, info_ptr);
}

// This is libpng's simplified read API. begin reads the header from memory, png_image_finish_read
// decodes into the caller's buffer, and png_image_free releases what begin allocated if finish is
// never called.
int png_image_begin_read_from_memory(png_imagep image, png_const_voidp memory, size_t size) {
  TARN_FORWARD(png_image_begin_read_from_memory);
  return real(image, memory, size);
}

int png_image_finish_read(png_imagep image, png_const_colorp background, void* buffer, png_int_32 row_stride,
                          void* colormap) {
  TARN_FORWARD(png_image_finish_read);
  return real(image, background, buffer, row_stride, colormap);
}

void png_image_free(png_imagep image) {
  TARN_FORWARD(png_image_free);
  real(image);
}

}  // extern "C"
