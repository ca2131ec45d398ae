#include "commands/discovery/completion.h"
#include "program/builtin_commands.h"

#include <gtest/gtest.h>

namespace tarn::commands {
namespace {

// The scripts embed phrases inside single quotes (zsh, fish) and a quoted
// here-document (bash); a phrase with a quote, backslash, line break or the
// here-document's delimiter would break the script or run as shell code.
TEST(Completion, PhrasesAreSafeInEveryScript) {
  for (const std::string& phrase : command_phrases(program::builtin_commands())) {
    ASSERT_FALSE(phrase.empty());
    for (char c : phrase) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ';
      EXPECT_TRUE(plain) << "phrase " << phrase;
    }
  }
}

}  // namespace
}  // namespace tarn::commands
