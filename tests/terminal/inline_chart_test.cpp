// `tarn charts show` in real terminals on a virtual X display: xterm as a
// VT340 (sixel), plain xterm (Unicode blocks) and kitty (its graphics
// protocol, when it starts without a GPU). Each screen is read back with xwd
// and the drawn chart compared with the PNG that `charts export` writes.

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"

namespace tarn::e2e {
namespace {

using namespace std::chrono_literals;

// Runs `tarn charts show` inside real terminals on an Xvfb display, dumps the whole screen with
// xwd and checks that the drawn chart matches the PNG that `charts export` writes for the same
// chart. SetUp starts Xvfb on a display number taken from the process id. Each test exports the
// reference first, then calls screen_of, which starts the terminal, waits for a marker file and
// decodes the dump with read_xwd. expect_chart then finds the chart by the reference's background
// colour, checks its proportions and compares its pixels with the reference and with its mirror
// image.
struct Rgb {
  std::vector<std::uint8_t> pixels;  // 3 bytes a pixel
  int width = 0;
  int height = 0;
  // The first byte of pixel (x, y) is at (y * width + x) * 3; for example, with width 10, pixel
  // (2, 1) starts at byte 36.
  const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Returns nullopt when libpng's simplified API cannot open or decode the file.
std::optional<Rgb> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // The format is set after the header is read and before PNG_IMAGE_SIZE, so the buffer is sized
  // for 3 bytes a pixel and libpng converts any source format into RGB.
  image.format = PNG_FORMAT_RGB;
  Rgb rgb{std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)), static_cast<int>(image.width), static_cast<int>(image.height)};
  if (!png_image_finish_read(&image, nullptr, rgb.pixels.data(), 0, nullptr)) return std::nullopt;
  return rgb;
}

// Reads four bytes starting at `at` as a big-endian unsigned value, so bytes 00 00 01 00 give 256;
// the caller keeps at + 3 within the string.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// An X window dump of a 24-bit TrueColor screen, 3 or 4 bytes a pixel as
// its header says (lines may be longer than their pixels).
std::optional<Rgb> read_xwd(const std::string& bytes) {
  // An xwd header has at least 25 four-byte fields, so anything shorter than 100 bytes cannot be
  // read.
  if (bytes.size() < 100) return std::nullopt;
  // Field i is the i-th big-endian 32-bit word: 0 is the header size, 4 and 5 are the size in
  // pixels, 7 is the byte order, 11 is bits per pixel, 12 is bytes per line and 19 is the number
  // of colour entries.
  auto field = [&](int i) { return big_endian(bytes, static_cast<std::size_t>(i) * 4); };
  const std::uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7),
                      bits_per_pixel = field(11), bytes_per_line = field(12), ncolors = field(19);
  if ((bits_per_pixel != 24 && bits_per_pixel != 32) || width == 0) return std::nullopt;
  const std::uint32_t step = bits_per_pixel / 8;
  if (bytes_per_line < width * step) return std::nullopt;
  // The pixels follow the header and its colour entries of 12 bytes each.
  const std::size_t start = header_size + ncolors * 12;
  // The whole pixel area, padding included, must be present before any pixel is read.
  if (bytes.size() < start + static_cast<std::size_t>(bytes_per_line) * height) return std::nullopt;
  Rgb rgb{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3), static_cast<int>(width),
          static_cast<int>(height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const char* p = &bytes[start + static_cast<std::size_t>(y) * bytes_per_line + x * step];
      std::uint32_t v = 0;
      for (std::uint32_t b = 0; b < step; ++b) {
        const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(p[b]));
        // Byte order 0 means the first byte is the least significant. For example, 32-bit bytes 30
        // 20 10 00 give 0x00102030, which is red 0x10, green 0x20 and blue 0x30; any other order
        // reads the bytes most significant first.
        v |= byte_order == 0 ? byte << (8 * b) : byte << (8 * (step - 1 - b));
      }
      std::uint8_t* q = &rgb.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      // Red is taken from bits 16 to 23, green from bits 8 to 15 and blue from the low byte.
      q[0] = static_cast<std::uint8_t>(v >> 16);
      q[1] = static_cast<std::uint8_t>(v >> 8);
      q[2] = static_cast<std::uint8_t>(v);
    }
  }
  return rgb;
}

// The channel difference is computed as int, so it can go below zero before abs is applied.
bool near(const std::uint8_t* a, const std::uint8_t* b, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) return false;
  }
  return true;
}

struct Box {
  // A default box is empty, with width and height 0.
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Where the chart's own background colour covers the screen: the chart.
Box chart_box(const Rgb& screen, const std::uint8_t* background) {
  // The box starts inverted, so the first run found sets all four edges; if no run is found, the
  // width stays negative.
  Box box{screen.width, screen.height, -1, -1};
  for (int y = 0; y < screen.height; ++y) {
    int run = 0;
    for (int x = 0; x < screen.width; ++x) {
      run = near(screen.at(x, y), background, 24) ? run + 1 : 0;
      // A run of 8 matching pixels in a row counts, and each row starts a new run; the box's left
      // edge is the run's first pixel, x - 7.
      if (run < 8) continue;  // a stray pixel of text is no chart
      box.left = std::min(box.left, x - 7);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The mean difference per channel (0 to 255) between the screen's box and
// the reference scaled to it; `mirrored` compares with the reference turned
// left to right, which a faithful drawing must not match.
double mean_difference(const Rgb& screen, const Box& box, const Rgb& reference, bool mirrored = false) {
  double sum = 0;
  for (int y = 0; y < box.height(); ++y) {
    for (int x = 0; x < box.width(); ++x) {
      // Nearest-neighbour scaling: with a box 600 wide and a reference 1200 wide, x = 10 reads rx
      // = 20, or 1179 when mirrored.
      int rx = x * reference.width / box.width();
      if (mirrored) rx = reference.width - 1 - rx;
      const int ry = y * reference.height / box.height();
      const std::uint8_t* a = screen.at(box.left + x, box.top + y);
      const std::uint8_t* b = reference.at(rx, ry);
      for (int c = 0; c < 3; ++c) sum += std::abs(a[c] - b[c]);
    }
  }
  // Dividing by three channels times the box's pixels gives a mean from 0 to 255.
  return sum / (3.0 * box.width() * box.height());
}

bool executable(const char* path) { return ::access(path, X_OK) == 0; }

class InlineChartOnX : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};
  std::string display;
  std::unique_ptr<Process> xvfb;

  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xterm", "/usr/bin/xwd"}) {
      if (!executable(tool)) GTEST_SKIP() << tool << " is not installed (scripts/debian-packages-test.txt)";
    }
    ASSERT_TRUE(mock.running());
    tarn.store_session(mock.url(), mock.new_session());
    tarn.select_project(mock.url(), "my-game");
    tarn.env["TZ"] = "UTC";

    // Gives display numbers 200 to 699, so test processes running side by side usually get
    // different displays.
    const int number = 200 + static_cast<int>(::getpid() % 500);
    display = ":" + std::to_string(number);
    xvfb = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
        std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}});
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // Waits up to 100 × 50 ms, that is 5 s, for Xvfb's socket to appear.
    for (int i = 0; i < 100 && ::access(socket.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::access(socket.c_str(), F_OK), 0) << "Xvfb did not start on " << display;
  }

  void TearDown() override {
    if (xvfb) {
      xvfb->signal(SIGTERM);
      (void)xvfb->finish(10s);
    }
  }

  // When the export fails, a non-fatal failure is recorded and an empty image is returned.
  Rgb reference() {
    const std::string path = tarn.path("reference.png");
    const ProcessResult exported =
        tarn.run({"charts", "export", "wishlist_development", "--format", "png", "--output", path});
    EXPECT_EQ(exported.exit_code, 0) << exported.err;
    auto png = read_png(path);
    EXPECT_TRUE(png.has_value());
    return png.value_or(Rgb{});
  }

  // Runs `terminal` (its command line ending in the command to run inside)
  // until the chart is drawn, then dumps the screen.
  std::optional<Rgb> screen_of(std::vector<std::string> terminal, const std::map<std::string, std::string>& extra = {}) {
    const std::string done = tarn.path("drawn");
    ::unlink(done.c_str());
    std::ostringstream script;
    script << "'" << TARN_BINARY << "' charts show wishlist_development 2>" << tarn.path("show.err")
           << "; touch '" << done << "'; sleep 60";
    terminal.insert(terminal.end(), {"/bin/sh", "-c", script.str()});
    auto env = tarn.env;
    env["DISPLAY"] = display;
    env["PATH"] = "/usr/bin:/bin";
    for (const auto& [k, v] : extra) env[k] = v;
    Process window(terminal, env);
    bool drawn = false;
    // Polls every 100 ms for up to 60 s.
    for (int i = 0; i < 600 && !drawn; ++i) {
      std::this_thread::sleep_for(100ms);
      drawn = ::access(done.c_str(), F_OK) == 0;
    }
    std::optional<Rgb> screen;
    if (drawn) {
      std::this_thread::sleep_for(1500ms);  // the terminal paints what it was sent
      const ProcessResult dump = run_process({"/usr/bin/xwd", "-root", "-silent", "-display", display},
                                             {{"PATH", "/usr/bin:/bin"}});
      screen = read_xwd(dump.out);
      EXPECT_TRUE(screen.has_value()) << "xwd wrote " << dump.out.size() << " bytes: " << dump.err;
    }
    // The terminal is stopped whether or not the chart was drawn; a null result means the marker
    // never appeared.
    window.signal(SIGTERM);
    (void)window.finish(10s);
    std::ifstream err(tarn.path("show.err"));
    std::stringstream text;
    text << err.rdbuf();
    // Show must write nothing to its standard error.
    EXPECT_EQ(text.str(), "");
    return screen;
  }

  void expect_chart(const std::optional<Rgb>& screen, const Rgb& ref, double tolerance) {
    ASSERT_TRUE(screen.has_value()) << "no screen to compare";
    // TARN_KEEP_SCREENS=<dir> keeps each screen as a PPM image, to look at.
    if (const char* keep = std::getenv("TARN_KEEP_SCREENS")) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::ofstream ppm(std::string(keep) + "/" + test->name() + ".ppm", std::ios::binary);
      ppm << "P6\n" << screen->width << " " << screen->height << "\n255\n";
      ppm.write(reinterpret_cast<const char*>(screen->pixels.data()), static_cast<std::streamsize>(screen->pixels.size()));
    }
    // The reference's background colour is sampled at pixel (2, 2), away from its edge.
    const Box box = chart_box(*screen, ref.at(2, 2));
    ASSERT_GT(box.width(), ref.width / 4) << "no chart on the screen";
    // The proportions of the PNG, within a cell's rounding.
    const double ratio = static_cast<double>(box.width()) / box.height();
    const double expected_ratio = static_cast<double>(ref.width) / ref.height;
    // Allows 12 %: a reference of 1200 × 600 (ratio 2) accepts a box ratio from 1.76 to 2.24.
    EXPECT_NEAR(ratio, expected_ratio, expected_ratio * 0.12) << box.width() << " × " << box.height();
    const double same = mean_difference(*screen, box, ref);
    const double mirrored = mean_difference(*screen, box, ref, true);
    EXPECT_LT(same, tolerance);
    // The same-way difference must be clearly smaller than the mirrored one, so a box that only
    // has the right colours overall does not pass.
    EXPECT_LT(same * 1.5, mirrored) << "the drawing does not follow the chart";
  }
};

TEST_F(InlineChartOnX, XtermAsAVt340DrawsSixel) {
  const Rgb ref = reference();
  auto screen = screen_of({"/usr/bin/xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
                           "XTerm*numColorRegisters: 256", "-xrm", "XTerm*sixelScrolling: true", "-geometry",
                           "140x50+0+0", "-bg", "black", "-fg", "white", "-e"});
  // Sixel draws real pixels, so the tolerance is tighter than for block characters.
  expect_chart(screen, ref, 14);
}

TEST_F(InlineChartOnX, PlainXtermGetsBlocks) {
  const Rgb ref = reference();
  auto screen = screen_of({"/usr/bin/xterm", "-geometry", "140x50+0+0", "-bg", "black", "-fg", "white",
                           "-xrm", "XTerm*decTerminalID: vt100", "-e"});
  // Unicode blocks give cell-sized colour areas, so the tolerance is the loosest of the three.
  expect_chart(screen, ref, 40);
}

TEST_F(InlineChartOnX, KittyDrawsWithItsGraphicsProtocol) {
  if (!executable("/usr/bin/kitty")) GTEST_SKIP() << "kitty is not installed";
  const Rgb ref = reference();
  auto screen = screen_of({"/usr/bin/kitty", "--config", "NONE", "-o", "background=#000000", "-o",
                           "remember_window_size=no", "-o", "initial_window_width=1200", "-o",
                           "initial_window_height=760", "--"},
                          {{"LIBGL_ALWAYS_SOFTWARE", "1"}});
  // A missing screen here means kitty never ran the command, which is treated as a skip rather
  // than a failure.
  if (!screen) GTEST_SKIP() << "kitty does not start on this display (it needs OpenGL 3.3)";
  expect_chart(screen, ref, 10);
}

}  // namespace
}  // namespace tarn::e2e
