// Compares two PNG files of the same size, pixel by pixel, and writes them
// side by side (left | right) with a difference picture below, for looking
// at by eye: png_compare <left.png> <right.png> <side-by-side.png>
//
// Prints the mean absolute channel difference and the share of pixels whose
// largest channel difference exceeds 16, 64 and 128.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Picture {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<png_byte> rgba;
};

bool read(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <left.png> <right.png> <side-by-side.png>\n", argv[0]);
    return 2;
  }
  Picture left, right;
  if (!read(argv[1], left) || !read(argv[2], right)) return 1;
  if (left.width != right.width || left.height != right.height) {
    std::fprintf(stderr, "sizes differ: %ux%u and %ux%u\n", left.width, left.height, right.width,
                 right.height);
    return 1;
  }
  const std::size_t w = left.width, h = left.height;
  std::vector<png_byte> out(2 * w * 2 * h * 4, 255);
  double total = 0;
  std::size_t over16 = 0, over64 = 0, over128 = 0;
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const png_byte* a = &left.rgba[(y * w + x) * 4];
      const png_byte* b = &right.rgba[(y * w + x) * 4];
      int largest = 0;
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(a[c] - b[c]);
        total += d;
        largest = std::max(largest, d);
      }
      over16 += largest > 16;
      over64 += largest > 64;
      over128 += largest > 128;
      std::copy(a, a + 4, &out[(y * 2 * w + x) * 4]);
      std::copy(b, b + 4, &out[(y * 2 * w + w + x) * 4]);
      // Below the left picture: differences in red, brighter for larger ones.
      png_byte* d = &out[((h + y) * 2 * w + x) * 4];
      d[0] = static_cast<png_byte>(std::min(255, largest * 2));
      d[1] = d[2] = 0;
      d[3] = 255;
    }
  }
  const double pixels = static_cast<double>(w * h);
  std::printf("mean abs channel diff %.3f; pixels differing >16: %.2f%%, >64: %.2f%%, >128: %.2f%%\n",
              total / (pixels * 4), 100.0 * static_cast<double>(over16) / pixels,
              100.0 * static_cast<double>(over64) / pixels, 100.0 * static_cast<double>(over128) / pixels);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(2 * w);
  image.height = static_cast<png_uint_32>(2 * h);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[3], 0, out.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", argv[3], image.message);
    return 1;
  }
  return 0;
}
