// The completion scripts loaded into the real shells: each shell's own
// completion machinery must offer the next word of the command phrases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "support/build_paths.h"
#include "tarn_runner.h"

namespace tarn::e2e {
namespace {

// Walks the colon-separated PATH entries in order and returns the first "dir/name" that access()
// reports as executable. An unset PATH, or no match, yields an empty string, which the test reads
// as "shell not installed". Empty entries are skipped, so they never stand for the current
// directory.
std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Turns a shell's output into a set of non-empty lines, with one trailing carriage return dropped
// from each. The order and duplicates of the printed candidates then play no part when compared
// with CompletionCase::offered; for example "series\r\n\nseries\n" becomes {"series"}.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.insert(line);
  }
  return out;
}

struct Shell {
  const char* name;
  std::vector<std::string> options;  // keep the user's start-up files out
  const char* driver;                // prints the candidates for SCRIPT LINE
};

// One typed command line and the exact set of words the shell must print for it. A line ending in
// a space, such as "tarn wishlists ", asks for every next word; a partial word such as "tarn wis"
// asks only for the words that complete it.
struct CompletionCase {
  const char* line;
  std::set<std::string> offered;
};

// Lets gtest print a Shell parameter by its name in failure messages, instead of dumping the
// struct's bytes.
void PrintTo(const Shell& shell, std::ostream* os) { *os << shell.name; }

class CompletionInShell : public testing::TestWithParam<Shell> {};

TEST_P(CompletionInShell, OffersTheNextWordOfMatchingPhrases) {
  const Shell& shell = GetParam();
  const std::string program = find_on_path(shell.name);
  // A missing shell skips the test rather than failing it, so machines without zsh or fish still
  // pass.
  if (program.empty()) GTEST_SKIP() << shell.name << " is not installed; its completion script is not exercised";

  Tarn tarn;
  // The script comes from the built tarn itself ("tarn completion <shell>") and is written under
  // the private temp dir, so the shell loads the same text a user would install.
  Outcome generated = tarn.run({"completion", shell.name});
  ASSERT_EQ(generated.status, 0) << generated.err;
  TempDir home;
  const std::string script = home.file(std::string("tarn.") + shell.name);
  write_text(script, generated.out);

  const CompletionCase cases[] = {
      {"tarn wis", {"wishlists"}},
      {"tarn wishlists se", {"series"}},
      {"tarn reddit-csv re", {"refresh"}},
      {"tarn wishlists ", {"attribution", "geography", "list", "overview", "series", "summary"}},
  };
  for (const CompletionCase& c : cases) {
    Invocation inv;
    inv.args = shell.options;
    // The shell runs the driver from the source tree, with its start-up-suppressing options first,
    // then the generated script and the typed line as the driver's arguments.
    inv.args.push_back(std::string(TARN_SOURCE_DIR) + "/tests/e2e/testdata/shells/" + shell.driver);
    inv.args.push_back(script);
    inv.args.push_back(c.line);
    // Shells may write history or settings under these; keep them in the test's directory.
    inv.env = {{"HOME", home.path()},
               {"XDG_CONFIG_HOME", home.path()},
               {"XDG_DATA_HOME", home.path()},
               {"XDG_CACHE_HOME", home.path()}};
    Outcome o = run_program(program, inv);
    ASSERT_EQ(o.status, 0) << shell.name << " [" << c.line << "]: " << o.err;
    // The whole candidate set must match; an extra word offered is as much a failure as a missing
    // one.
    EXPECT_EQ(lines_of(o.out), c.offered) << shell.name << " [" << c.line << "]\n" << o.err;
  }
}

// The name generator turns each parameter into its shell name, giving test names such as
// Shells/CompletionInShell/zsh.
INSTANTIATE_TEST_SUITE_P(Shells, CompletionInShell,
                         testing::Values(Shell{"bash", {"--norc", "--noprofile"}, "complete.bash"},
                                         Shell{"zsh", {"-f"}, "complete.zsh"},
                                         Shell{"fish", {"--no-config"}, "complete.fish"}),
                         [](const testing::TestParamInfo<Shell>& shell) { return std::string(shell.param.name); });

}  // namespace
}  // namespace tarn::e2e
