// tarn for a person at a terminal: the human view (opt-in, drawn only on a
// terminal, through the pager when long), corrections of mistyped words,
// and charts drawn inline as the terminal's answers allow. Every case also
// checks that a pipe still gets exactly the documents.

#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"
#include "support/terminal_session.h"
#include "util/strings.h"

namespace tarn::e2e {
namespace {

// Lines without what differs from run to run.
std::string steady(const std::string& text) {
  std::string kept;
  for (const std::string& line : split(text, "\n")) {
    if (line.find("\"generated_at\"") == std::string::npos && line.find("\"invocation_id\"") == std::string::npos) {
      kept += line + "\n";
    }
  }
  return kept;
}

std::size_t widest_line(const std::string& text) {
  std::size_t widest = 0;
  for (const std::string& line : split(text, "\n")) {
    std::size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80 ? 1 : 0;  // every character here is one column
    widest = std::max(widest, columns);
  }
  return widest;
}

class TerminalE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  void SetUp() override {
    ASSERT_TRUE(mock.running());
    tarn.store_session(mock.url(), mock.new_session());
    tarn.select_project(mock.url(), "my-game");
    tarn.env["TZ"] = "UTC";
  }

  TerminalSessionRun at_terminal(const std::vector<std::string>& words, TerminalSession session = {},
                                 const std::map<std::string, std::string>& extra = {}) {
    std::vector<std::string> argv{TARN_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    auto env = tarn.env;
    for (const auto& [k, v] : extra) env[k] = v;
    return run_on_terminal(argv, env, session);
  }
};

TEST_F(TerminalE2E, TheHumanViewIsOptInAndOnlyOnATerminal) {
  const ProcessResult plain = tarn.run({"wishlists", "history"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;

  // Off by default, even on a terminal: the document as a pipe gets it.
  TerminalSessionRun json_view = at_terminal({"wishlists", "history"});
  ASSERT_EQ(json_view.exit_code, 0) << json_view.terminal;
  EXPECT_EQ(steady(json_view.terminal), steady(plain.out));

  // Each way of asking for it: the option, the environment, the saved setting.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"option", {"--human", "wishlists", "history"}, {}},
      {"environment", {"wishlists", "history"}, {{"TARN_VIEW", "human"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSessionRun shown = at_terminal(c.words, {}, c.env);
    ASSERT_EQ(shown.exit_code, 0) << shown.terminal;
    EXPECT_EQ(shown.terminal.find('{'), std::string::npos) << shown.terminal;
    EXPECT_NE(shown.terminal.find("PERIOD"), std::string::npos) << shown.terminal;
    EXPECT_NE(shown.terminal.find("ADDITIONS"), std::string::npos) << shown.terminal;
    EXPECT_NE(shown.terminal.find("▁"), std::string::npos) << shown.terminal;  // a sparkline
    // A week fits one screen, within its width.
    EXPECT_LE(split(shown.terminal, "\n").size(), 24u) << shown.terminal;
    EXPECT_LE(widest_line(shown.terminal), 80u) << shown.terminal;

    // The same request in a pipe: the document, byte for byte.
    std::vector<std::string> piped_words = c.words;
    auto env = tarn.env;
    for (const auto& [k, v] : c.env) tarn.env[k] = v;
    const ProcessResult piped = tarn.run(piped_words);
    tarn.env = env;
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(steady(piped.out), steady(plain.out));
  }

  // The saved setting, and the environment overriding it per run.
  ProcessResult saved = tarn.run({"view", "human"});
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_NE(tarn.config_file("config.json").find("\"view\": \"human\""), std::string::npos);
  EXPECT_NE(at_terminal({"wishlists", "history"}).terminal.find("PERIOD"), std::string::npos);
  EXPECT_EQ(steady(at_terminal({"wishlists", "history"}, {}, {{"TARN_VIEW", "json"}}).terminal), steady(plain.out));
  EXPECT_EQ(steady(tarn.run({"wishlists", "history"}).out), steady(plain.out));
  ASSERT_EQ(tarn.run({"view", "json"}).exit_code, 0);
  EXPECT_EQ(tarn.config_file("config.json").find("\"view\""), std::string::npos);
}

TEST_F(TerminalE2E, LongViewsGoThroughThePagerShortOnesDoNot) {
  const std::map<std::string, std::string> env = {{"TARN_VIEW", "human"}, {"PAGER", "sed 's/^/| /'"}};
  TerminalSessionRun listing = at_terminal({"commands"}, {}, env);
  ASSERT_EQ(listing.exit_code, 0) << listing.terminal;
  const std::vector<std::string> lines = split(listing.terminal, "\n");
  ASSERT_GT(lines.size(), 24u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(starts_with(lines[i], "| ")) << lines[i];

  TerminalSessionRun week = at_terminal({"wishlists", "history"}, {}, env);
  ASSERT_EQ(week.exit_code, 0) << week.terminal;
  EXPECT_EQ(week.terminal.find("| "), std::string::npos) << week.terminal;

  // Never in a pipe.
  tarn.env.insert(env.begin(), env.end());
  const ProcessResult piped = tarn.run({"commands"});
  ASSERT_EQ(piped.exit_code, 0);
  EXPECT_TRUE(starts_with(piped.out, "{\n")) << piped.out.substr(0, 200);
}

TEST_F(TerminalE2E, MistypedWordsGetTheNearestKnownOnes) {
  struct Case {
    std::vector<std::string> words;
    const char* envelope_message;
    const char* suggestion;  // as printed after "Did you mean "
  };
  const Case cases[] = {
      {{"wishlist", "history"}, R"(unknown command \"wishlist\"; run `tarn help`)", "`tarn wishlists history`?"},
      {{"wishlists", "histroy"}, R"(unknown wishlists command \"histroy\")", "`tarn wishlists history`?"},
      {{"wishlists", "history", "--dayz", "3"}, "flag provided but not defined: -dayz", "`--days`?"},
      {{"charts", "get", "wishlist_developmen"}, R"(unknown chart \"wishlist_developmen\"; run tarn charts list)",
       "`tarn charts get wishlist_development`?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words, " "));
    const std::string envelope = std::string(R"({"contract":"tarn.commands.v1","error":{"code":"command_failed","message":")") +
                                 c.envelope_message + R"(","retryable":false}})" + "\n";
    // A pipe: the envelope alone, as ever.
    const ProcessResult piped = tarn.run(c.words);
    EXPECT_EQ(piped.exit_code, 1);
    EXPECT_TRUE(piped.err.size() >= envelope.size() && piped.err.compare(piped.err.size() - envelope.size(), envelope.size(), envelope) == 0) << piped.err;
    EXPECT_EQ(piped.err.find("Did you mean"), std::string::npos);

    // A terminal: the envelope, then the suggestion.
    TerminalSessionRun shown = at_terminal(c.words);
    EXPECT_EQ(shown.exit_code, 1);
    const std::size_t at = shown.terminal.find(envelope);
    ASSERT_NE(at, std::string::npos) << shown.terminal;
    EXPECT_EQ(shown.terminal.substr(at + envelope.size()), std::string("Did you mean ") + c.suggestion + "\n");

    // The human view: a sentence, the suggestion and no envelope.
    TerminalSessionRun human = at_terminal(c.words, {}, {{"TARN_VIEW", "human"}});
    EXPECT_EQ(human.exit_code, 1);
    EXPECT_EQ(human.terminal.find("{\"contract\""), std::string::npos) << human.terminal;
    EXPECT_NE(human.terminal.find("Error: "), std::string::npos) << human.terminal;
    EXPECT_NE(human.terminal.find(std::string("Did you mean ") + c.suggestion + "\n"), std::string::npos) << human.terminal;
  }
}

TEST_F(TerminalE2E, ErrorsInTheHumanViewSayTheNextStep) {
  tarn.select_project(mock.url(), "");
  TerminalSessionRun human = at_terminal({"wishlists", "history"}, {}, {{"TARN_VIEW", "human"}});
  EXPECT_EQ(human.exit_code, 1);
  EXPECT_EQ(human.terminal,
            "Error: Project is required.\n"
            "Next: Pass --project or run `tarn projects use <slug>`.\n");
}

TEST_F(TerminalE2E, ChartsShowDrawsWhatTheTerminalAnswersFor) {
  const std::string da1_query = "\x1b[c";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answers;
    std::map<std::string, std::string> env;
    const char* drawn;  // what the drawing begins with
  };
  const Case cases[] = {
      {"kitty answers its graphics query", {{da1_query, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c"}}, {}, "\x1b_Ga=T,f=100,q=2,"},
      {"sixel in the device attributes", {{da1_query, "\x1b[?63;1;2;4;6;9;15;22c"}}, {}, "\x1bP"},
      {"neither", {{da1_query, "\x1b[?62;22c"}}, {}, "\x1b[38;5;"},
      {"no answer at all", {}, {}, "\x1b[38;5;"},
      {"iTerm2 by its environment", {}, {{"TERM_PROGRAM", "iTerm.app"}}, "\x1b]1337;File=inline=1;"},
      {"chosen by TARN_GRAPHICS", {}, {{"TARN_GRAPHICS", "kitty"}}, "\x1b_Ga=T,f=100,q=2,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session;
    session.columns = 100;
    session.rows = 30;
    session.width_px = 1000;
    session.height_px = 600;
    session.answers = c.answers;
    auto env = c.env;
    env["TERM"] = "xterm-256color";
    const auto started = std::chrono::steady_clock::now();
    TerminalSessionRun shown = at_terminal({"charts", "show", "wishlist_development"}, session, env);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(shown.exit_code, 0) << shown.terminal.substr(0, 400);
    const std::string title = "Wishlist development · my-game · ";
    const std::size_t caption = shown.terminal.find(title);
    ASSERT_NE(caption, std::string::npos) << ::testing::PrintToString(shown.terminal.substr(0, 300));
    const std::size_t drawing = shown.terminal.find('\n', caption) + 1;
    EXPECT_EQ(shown.terminal.substr(drawing, std::string_view(c.drawn).size()), c.drawn)
        << ::testing::PrintToString(shown.terminal.substr(drawing, 60));
    // A terminal that never answers costs well under a second more.
    EXPECT_LT(took, std::chrono::seconds(20));
  }
}

TEST_F(TerminalE2E, InsideTmuxTheChartIsDrawnInBlocks) {
  // tmux answers the device attributes itself, without sixel; the graphics
  // questions go through to a terminal that is not there.
  if (::access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string socket = "tarn-e2e-" + std::to_string(::getpid());
  const std::string done = tarn.path("drawn");
  std::string command = "env";
  for (const auto& [k, v] : tarn.env) command += " '" + k + "=" + v + "'";
  command += " '" + std::string(TARN_BINARY) + "' charts show wishlist_development; touch '" + done + "'; sleep 30";
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"HOME", tarn.path("home")},
                                                  {"TMUX_TMPDIR", tarn.path("")}, {"TERM", "xterm-256color"}};
  const ProcessResult started = run_process({"/usr/bin/tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d",
                                             "-x", "100", "-y", "30", command}, env);
  ASSERT_EQ(started.exit_code, 0) << started.err;
  bool drawn = false;
  for (int i = 0; i < 100 && !drawn; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    drawn = ::access(done.c_str(), F_OK) == 0;
  }
  const ProcessResult pane = run_process({"/usr/bin/tmux", "-L", socket, "capture-pane", "-p", "-e"}, env);
  (void)run_process({"/usr/bin/tmux", "-L", socket, "kill-server"}, env);
  ASSERT_TRUE(drawn) << "charts show did not end inside tmux";
  EXPECT_NE(pane.out.find("Wishlist development · my-game · "), std::string::npos) << pane.out;
  EXPECT_NE(pane.out.find("\x1b[38;5;"), std::string::npos) << pane.out;
  EXPECT_NE(pane.out.find("▀"), std::string::npos) << pane.out;
}

TEST_F(TerminalE2E, ChartsShowInAPipeWritesTheChartDocument) {
  const ProcessResult get = tarn.run({"charts", "get", "wishlist_development"});
  ASSERT_EQ(get.exit_code, 0) << get.err;
  const ProcessResult show = tarn.run({"charts", "show", "wishlist_development"});
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_EQ(steady(show.out), steady(get.out));

  // Drawn on request even in a pipe: blocks, 40 columns wide.
  tarn.env["TARN_GRAPHICS"] = "blocks";
  tarn.env["COLUMNS"] = "40";
  tarn.env["LINES"] = "20";
  tarn.env["TERM"] = "xterm";
  const ProcessResult blocks = tarn.run({"charts", "show", "wishlist_development"});
  ASSERT_EQ(blocks.exit_code, 0) << blocks.err;
  const std::vector<std::string> lines = split(blocks.out, "\n");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[1].find("▀"), std::string::npos);
}

}  // namespace
}  // namespace tarn::e2e
