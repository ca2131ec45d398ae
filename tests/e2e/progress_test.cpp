// The status line of long work: drawn on standard error when that is a
// terminal and erased at the end, never written to a pipe, and never
// changing standard output.

#include <fstream>

#include <gtest/gtest.h>

#include "json/parse.h"
#include "support/build_paths.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"
#include "support/terminal_stderr.h"
#include "util/strings.h"

namespace tarn::e2e {
namespace {

constexpr const char* kErase = "\r\x1b[K";

class ProgressE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  void SetUp() override {
    ASSERT_TRUE(mock.running());
    tarn.store_session(mock.url(), mock.new_session());
    tarn.select_project(mock.url(), "my-game");
  }

  TerminalRun on_terminal(const std::vector<std::string>& words) {
    std::vector<std::string> argv{TARN_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_with_terminal_stderr(argv, tarn.env);
  }
};

// Standard output without what differs from run to run.
std::string steady_part(const std::string& out) {
  std::string kept;
  for (const std::string& line : split(out, "\n")) {
    if (line.find("\"generated_at\"") == std::string::npos && line.find("\"invocation_id\"") == std::string::npos) {
      kept += line + "\n";
    }
  }
  return kept;
}

bool ends_erased(const std::string& terminal) {
  return terminal.size() >= 4 && terminal.compare(terminal.size() - 4, 4, kErase) == 0;
}

TEST_F(ProgressE2E, LongWorkShowsOnATerminalOnly) {
  const std::string upload = tarn.path("clip.mp4");
  std::ofstream(upload, std::ios::binary) << std::string(3'000'000, 'x');
  const std::string download = tarn.path("preview.png");

  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* script;  // arranged before each run; empty for none
    // A word JOB is job b1 in the first run and b2 in the second: the mock
    // remembers how often each job was polled.
    const char* shown;   // a line the terminal must have seen
  };
  const Case cases[] = {
      {"paging", {"reviews", "list", "--all"}, "", "Fetched 1 page, 200 items of 437"},
      {"job wait",
       {"jobs", "get", "JOB", "--kind", "quill", "--wait", "--interval", "700ms"},
       R"({"jobs":{"b1":["queued","running","Completed"],"b2":["queued","running","Completed"]}})",
       "Job b2 is queued, waiting 0 s"},
      {"upload",
       {"account", "avatar", "create", "--file", upload},
       R"({"method":"POST","path":"/api/account/avatar","delay_ms":1200,"body":{"ok":true}})",
       "Uploading 3.0 MB of 3.0 MB"},
      {"download",
       {"content", "assets", "download", "--id", "a1", "--output", download},
       R"({"path":"/api/content/assets/a1/preview","content_type":"image/png","body_pieces":10,
           "piece_delay_ms":200,"body":"0123456789012345678901234567890123456789"})",
       " of 40 B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto arrange = [&] {
      ::unlink(download.c_str());
      mock.reset();
      if (std::string(c.script).empty()) return;
      auto knob = json::parse(c.script);
      ASSERT_TRUE(knob);
      if (knob->find("jobs") != nullptr) {
        mock.settings(*knob);
      } else {
        mock.script(*knob);
      }
    };

    auto with_job = [&c](const char* id) {
      std::vector<std::string> words = c.words;
      for (std::string& w : words) {
        if (w == "JOB") w = id;
      }
      return words;
    };
    arrange();
    ProcessResult piped = tarn.run(with_job("b1"));
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.err, "");

    arrange();
    TerminalRun shown = on_terminal(with_job("b2"));
    ASSERT_EQ(shown.exit_code, 0) << shown.terminal;
    std::string expected = steady_part(piped.out);
    for (std::size_t at = 0; (at = expected.find("\"b1\"", at)) != std::string::npos;) expected.replace(at + 2, 1, "2");
    EXPECT_EQ(steady_part(shown.out), expected);
    EXPECT_EQ(shown.out.find_first_of("\r\x1b"), std::string::npos);
    EXPECT_NE(shown.terminal.find(c.shown), std::string::npos) << ::testing::PrintToString(shown.terminal);
    EXPECT_TRUE(ends_erased(shown.terminal)) << shown.terminal;
    EXPECT_EQ(shown.terminal.find('\n'), std::string::npos) << shown.terminal;
  }
}

TEST_F(ProgressE2E, QuickWorkStreamsAndErrorsShowNoStatus) {
  TerminalRun quick = on_terminal({"projects", "list"});
  ASSERT_EQ(quick.exit_code, 0);
  EXPECT_EQ(quick.terminal, "");

  // An event stream is printed as it arrives: no status line between its lines.
  TerminalRun stream = on_terminal({"watch", "notifications", "--timeout", "1500ms"});
  ASSERT_EQ(stream.exit_code, 0) << stream.terminal;
  EXPECT_NE(stream.out.find("\"event\":\"notification\""), std::string::npos) << stream.out;
  EXPECT_EQ(stream.terminal, "");

  mock.settings(*json::parse(R"({"jobs":{"p1":["publishing","failed"]}})"));
  TerminalRun failed = on_terminal({"jobs", "get", "p1", "--kind", "publishing", "--wait", "--interval", "100ms"});
  EXPECT_EQ(failed.exit_code, 1);
  // The status line is gone before the error envelope is written.
  std::size_t envelope = failed.terminal.find("{\"contract\"");
  ASSERT_NE(envelope, std::string::npos) << failed.terminal;
  EXPECT_EQ(failed.terminal.substr(envelope - 4, 4), kErase) << failed.terminal;
}

}  // namespace
}  // namespace tarn::e2e
