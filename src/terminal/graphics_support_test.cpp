// Which drawing a terminal gets: from its environment, else from its
// answers to the graphics question.
#include <gtest/gtest.h>

#include "terminal/graphics_support.h"

namespace tarn::terminal {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// A terminal that answers with fixed bytes, and remembers the question.
class ScriptedTerminal final : public TerminalQuery {
 public:
  // The completion check and the time limit are ignored: the whole answer comes back at once.
  // asked gathers every request, so an empty asked proves nothing was sent.
  explicit ScriptedTerminal(std::string answer) : answer_(std::move(answer)) {}
  std::string ask(std::string_view request, const std::function<bool(std::string_view)>&,
                  std::chrono::milliseconds) override {
    asked += request;
    return answer_;
  }
  std::string asked;

 private:
  std::string answer_;
};

TEST(GraphicsSupport, TheEnvironmentDecidesFirst) {
  struct Case {
    std::map<std::string, std::string, std::less<>> env;
    std::optional<Graphics> graphics;
  };
  // TARN_GRAPHICS wins over the kitty variables, "blocks" is a valid choice in itself, and an
  // unknown name such as "paint" falls through to TERM.
  const Case cases[] = {
      {{{"TARN_GRAPHICS", "sixel"}, {"KITTY_WINDOW_ID", "1"}}, Graphics::Sixel},
      {{{"TARN_GRAPHICS", "blocks"}}, Graphics::Blocks},
      {{{"TARN_GRAPHICS", "paint"}, {"TERM", "xterm-kitty"}}, Graphics::Kitty},
      {{{"KITTY_WINDOW_ID", "3"}}, Graphics::Kitty},
      {{{"TERM_PROGRAM", "iTerm.app"}}, Graphics::Iterm},
      {{{"TERM_PROGRAM", "WezTerm"}}, Graphics::Iterm},
      {{{"LC_TERMINAL", "iTerm2"}}, Graphics::Iterm},
      {{{"TERM", "xterm-256color"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    MapEnvironment env(c.env);
    EXPECT_EQ(graphics_from_environment(env), c.graphics) << ::testing::PrintToString(c.env);
  }
}

TEST(GraphicsSupport, AnswersAreRead) {
  struct Case {
    const char* name;
    std::string answer;
    Graphics graphics;
    int width_px;
    int height_px;
  };
  // The size reply lists height before width: "4;800;1200t" is 1200 pixels wide and 800 high. The
  // VT340 case has 4 among later attributes; the cut short case never reaches its final c.
  const Case cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;800;1200t\x1b[?62;c", Graphics::Kitty, 1200, 800},
      {"xterm as a VT340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", Graphics::Sixel, 0, 0},
      {"sixel after a size", "\x1b[4;600;1000t\x1b[?64;4c", Graphics::Sixel, 1000, 600},
      {"a class of 4 is not sixel", "\x1b[?4;6c", Graphics::Blocks, 0, 0},
      {"plain xterm", "\x1b[?1;2c", Graphics::Blocks, 0, 0},
      {"a kitty error is no kitty", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62c", Graphics::Blocks, 0, 0},
      {"nothing", "", Graphics::Blocks, 0, 0},
      {"cut short", "\x1b[?63;1;4", Graphics::Blocks, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GraphicsAnswer read = read_graphics_answer(c.answer);
    EXPECT_EQ(read.graphics, c.graphics);
    EXPECT_EQ(read.width_px, c.width_px);
    EXPECT_EQ(read.height_px, c.height_px);
  }
  // Complete only once the device attributes end with c; a kitty reply alone, or attributes
  // without their final byte, is not enough.
  EXPECT_TRUE(graphics_answer_complete("\x1b_Gi=31;OK\x1b\\\x1b[?62;c"));
  EXPECT_FALSE(graphics_answer_complete("\x1b_Gi=31;OK\x1b\\"));
  EXPECT_FALSE(graphics_answer_complete("\x1b[?62;"));
}

TEST(GraphicsSupport, TheTerminalIsAskedOnlyWhenTheEnvironmentIsSilent) {
  // xterm has no environment hint, so the terminal is asked and its attribute 4 gives sixel.
  ScriptedTerminal sixel("\x1b[?63;4c");
  EXPECT_EQ(detect_graphics(MapEnvironment(Vars{{"TERM", "xterm"}}), sixel, std::chrono::milliseconds(10)).graphics,
            Graphics::Sixel);
  // The question is, in order, the kitty query, CSI 14 t and DA1, none of them wrapped outside
  // tmux.
  EXPECT_EQ(sixel.asked, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[c");

  // The same terminal is shared by both calls: the kitty TERM decides alone and dumb skips asking,
  // so asked must stay empty.
  ScriptedTerminal unasked("\x1b[?63;4c");
  EXPECT_EQ(detect_graphics(MapEnvironment(Vars{{"TERM", "xterm-kitty"}}), unasked, std::chrono::milliseconds(10)).graphics,
            Graphics::Kitty);
  EXPECT_EQ(detect_graphics(MapEnvironment(Vars{{"TERM", "dumb"}}), unasked, std::chrono::milliseconds(10)).graphics,
            Graphics::Blocks);
  EXPECT_EQ(unasked.asked, "");

  // Inside tmux the graphics questions pass through to the outer
  // terminal; tmux itself answers the device attributes.
  ScriptedTerminal tmux("");
  (void)detect_graphics(MapEnvironment(Vars{{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}), tmux,
                        std::chrono::milliseconds(10));
  // Both graphics queries sit in one DCS tmux; … ST with every ESC doubled, and the device
  // attributes query follows unwrapped.
  EXPECT_EQ(tmux.asked, "\x1bPtmux;\x1b\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\x1b\\\x1b\x1b[14t\x1b\\\x1b[c");
}

}  // namespace
}  // namespace tarn::terminal
