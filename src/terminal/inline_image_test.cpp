// Fitting an image to the terminal and the bytes of each way of drawing it.
#include <gtest/gtest.h>

#include "terminal/image_fit.h"
#include "terminal/inline_image.h"
#include "util/strings.h"

namespace tarn::terminal {
namespace {

TEST(ImageFit, NeverLargerThanTheImageOrTheTextArea) {
  struct Case {
    const char* name;
    int width, height;
    TerminalSize size;
    ImageFit fit;
  };
  // Too wide: the scale is 1000/2000, which gives 1000 × 250 pixels; 250/20 = 12.5 rounds up to 13
  // rows.
  const Case cases[] = {
      // 100 × 30 cells of 10 × 20 pixels; two rows kept for the prompt.
      {"smaller than the room", 600, 300, {100, 30, 1000, 600}, {600, 300, 60, 15}},
      {"too wide", 2000, 500, {100, 30, 1000, 600}, {1000, 250, 100, 13}},
      {"too high", 1200, 1200, {100, 30, 1000, 600}, {560, 560, 56, 28}},
      {"no pixel size: 8 × 16 cells", 1200, 600, {80, 24, 0, 0}, {640, 320, 80, 20}},
      {"no size at all: 80 × 24", 1200, 600, {}, {640, 320, 80, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageFit fit = fit_image(c.width, c.height, c.size);
    EXPECT_EQ(fit.width_px, c.fit.width_px);
    EXPECT_EQ(fit.height_px, c.fit.height_px);
    EXPECT_EQ(fit.columns, c.fit.columns);
    EXPECT_EQ(fit.rows, c.fit.rows);
  }
}

TEST(InlineImage, KittySendsThePngInChunks) {
  // 7000 bytes make 4 × 2334 = 9336 Base64 characters, so the chunks are 4096, 4096 and 1144 long.
  const std::string png(7000, 'p');  // 9336 Base64 characters: three chunks
  const std::string drawn = kitty_image(png, ImageFit{100, 50, 12, 3}, false);
  // Dropping the final newline and splitting on ST leaves an empty piece after the last chunk.
  const std::vector<std::string> chunks = split(drawn.substr(0, drawn.size() - 1), "\x1b\\");
  ASSERT_EQ(chunks.size(), 4u);  // three chunks and what follows the last
  EXPECT_TRUE(starts_with(chunks[0], "\x1b_Ga=T,f=100,q=2,c=12,r=3,m=1;cHBw")) << chunks[0].substr(0, 40);
  EXPECT_TRUE(starts_with(chunks[1], "\x1b_Gm=1;"));
  EXPECT_TRUE(starts_with(chunks[2], "\x1b_Gm=0;"));
  EXPECT_EQ(chunks[0].size(), std::string("\x1b_Ga=T,f=100,q=2,c=12,r=3,m=1;").size() + 4096);
  EXPECT_EQ(chunks[3], "");
  EXPECT_EQ(drawn.back(), '\n');

  const std::string through = kitty_image("png", ImageFit{1, 1, 1, 1}, true);
  // With tmux, the single chunk is wrapped whole and each ESC inside it is doubled.
  EXPECT_EQ(through, "\x1bPtmux;\x1b\x1b_Ga=T,f=100,q=2,c=1,r=1,m=0;cG5n\x1b\x1b\\\x1b\\\n");
}

TEST(InlineImage, ItermNamesTheSizeInCells) {
  // size is the PNG's byte count; width and height are the fit's cells, not its pixels.
  EXPECT_EQ(iterm_image("png", ImageFit{100, 50, 12, 3}, false),
            "\x1b]1337;File=inline=1;size=3;width=12;height=3;preserveAspectRatio=1:cG5n\a\n");
}

Pixels two_by_two() {
  // Red and green above, blue and white below.
  return Pixels{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
}

TEST(InlineImage, BlocksPairPixelsInEachCell) {
  EXPECT_EQ(block_image(two_by_two(), BlockColours::TrueColour),
            "\x1b[38;2;255;0;0;48;2;0;0;255m▀\x1b[38;2;0;255;0;48;2;255;255;255m▀\x1b[0m\n");
  // Red is 16+36·5 = 196, blue 16+5 = 21, green 16+6·5 = 46 and white 16+180+30+5 = 231.
  EXPECT_EQ(block_image(two_by_two(), BlockColours::Palette256),
            "\x1b[38;5;196;48;5;21m▀\x1b[38;5;46;48;5;231m▀\x1b[0m\n");
  // Red over blue averages to 47, giving shade 0; green over white averages to 207, giving
  // 207*5/256 = 4.
  EXPECT_EQ(block_image(two_by_two(), BlockColours::None), " █\n");  // dark red over blue, bright green over white
  // An odd last row stands over black.
  EXPECT_EQ(block_image(Pixels{1, 1, {255, 255, 255, 255}}, BlockColours::TrueColour),
            "\x1b[38;2;255;255;255;48;2;0;0;0m▀\x1b[0m\n");
}

// Only the frame is checked: a DCS start, the q that begins sixel data, and ST followed by a
// newline.
TEST(InlineImage, SixelIsOneDeviceControlString) {
  auto drawn = sixel_image(two_by_two(), false);
  ASSERT_TRUE(drawn) << drawn.error().message();
  EXPECT_TRUE(starts_with(*drawn, "\x1bP")) << *drawn;
  EXPECT_NE(drawn->find('q'), std::string::npos);
  EXPECT_EQ(drawn->substr(drawn->size() - 3), "\x1b\\\n");
}

TEST(Pixels, ShrinkingAveragesTheAreaCovered) {
  const Pixels half = resize(two_by_two(), 1, 1);
  // Each channel is the mean of the four pixels: red's 255+0+0+255 over 4 is 127.5, which rounds
  // to 128.
  EXPECT_EQ(half.rgba, (std::vector<std::uint8_t>{128, 128, 128, 255}));
  const Pixels same = resize(two_by_two(), 2, 2);
  EXPECT_EQ(same.rgba, two_by_two().rgba);
}

}  // namespace
}  // namespace tarn::terminal
