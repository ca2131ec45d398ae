#include "charts/raster/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "charts/raster/raster_libraries.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

// What libpng's callbacks write to. Nothing in them may throw through
// libpng, so the failure text is a plain buffer.
struct Output {
  std::string* bytes;
  char failure[200];
};

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* output = static_cast<Output*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    output->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// libpng reports failures by jumping back to write_rows' setjmp.
[[noreturn]] void fail(png_structp png, png_const_charp message) {
  auto* output = static_cast<Output*>(png_get_error_ptr(png));
  std::snprintf(output->failure, sizeof output->failure, "%s", message);
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Row `y` of `image` as RGB (opaque) or straight RGBA.
void convert_row(const Image& image, int y, bool opaque, std::uint8_t* out) {
  const std::uint8_t* in = image.premultiplied_row(y);
  const int width = image.width();
  for (int x = 0; x < width; ++x, in += 4) {
    if (opaque) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out += 3;
      continue;
    }
    const Rgba colour = image.pixel(x, y);
    out[0] = colour.r;
    out[1] = colour.g;
    out[2] = colour.b;
    out[3] = colour.a;
    out += 4;
  }
}

// Only plain data lives in this frame, as setjmp requires; the buffers are
// owned by the caller. Each row is converted into `row` and written before
// the next: a whole converted copy of a chart is another 1.8 MB of fresh
// pages.
bool write_rows(Output& output, const Image& image, bool opaque, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, fail, ignore_warning);
  if (png == nullptr) {
    std::snprintf(output.failure, sizeof output.failure, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(output.failure, sizeof output.failure, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, append_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Charts are large flat areas: the "up" filter with light compression
  // writes them four times faster than libpng's defaults (adaptive filters,
  // level 6), in files about a fifth larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) {
    convert_row(image, y, opaque, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::string> encode_png(const Image& image) {
  TRY(require_libpng());
  const bool opaque = image.opaque();
  const auto width = static_cast<std::size_t>(image.width());
  const auto height = static_cast<std::size_t>(image.height());
  std::vector<std::uint8_t> row(width * (opaque ? 3 : 4));
  std::string bytes;
  // Room for the file from the start, so that it is not copied as it grows;
  // pages that are never written cost nothing.
  bytes.reserve(height * (1 + row.size()) + 4096);
  Output output{&bytes, ""};
  if (!write_rows(output, image, opaque, row.data())) {
    return Error::plain(std::string("encode PNG: ") + output.failure);
  }
  return bytes;
}

}  // namespace tarn::charts
