// Paints an SVG file with tarn's rasteriser: svg2png <in.svg> <out.png>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "charts/raster/rasterize_svg.h"

// Reads the whole SVG file named by the first argument, rasterises it with
// tarn::charts::rasterize_svg and writes the resulting PNG bytes to the second path. It exits with
// 2 for wrong arguments and 1 for any read, rasterise or write failure.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <in.svg> <out.png>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator keep this from parsing as a function
  // declaration.
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto png = tarn::charts::rasterize_svg(svg);
  if (!png) {
    std::fprintf(stderr, "%s: %s\n", argv[1], png.error().message().c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(png->data(), static_cast<std::streamsize>(png->size()));
  // The stream state is false if opening the file or the write failed, so either failure gives
  // exit status 1.
  return out ? 0 : 1;
}
