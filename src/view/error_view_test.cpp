/*
 * Checks render_failure and did_you_mean as exact text, mostly with Style(false) so no SGR codes
 * appear, and once with Style(true).
 */
#include <gtest/gtest.h>

#include "view/error_view.h"

namespace tarn::view {
namespace {

TEST(FailureView, ASentenceAndTheNextStep) {
  struct Case {
    FailureFacts failure;
    const char* shown;
  };
  // The cases cover a hint split from the message, suggestions placed between the error and the
  // next step, a step chosen by code, a capitalised message with no "; " that is left whole, and a
  // failure with no hint and no matching code, which gets no Next line.
  const Case cases[] = {
      {{"command_failed", "project is required; pass --project or run `tarn projects use <slug>`"},
       "Error: Project is required.\nNext: Pass --project or run `tarn projects use <slug>`.\n"},
      {{"command_failed", "unknown command \"wishlist\"; run `tarn help`", 0, false, {"tarn wishlists history"}},
       "Error: Unknown command \"wishlist\".\nDid you mean `tarn wishlists history`?\nNext: Run `tarn help`.\n"},
      {{"unauthenticated", "not authenticated", 401},
       "Error: Not authenticated.\nNext: Sign in with `tarn auth login`.\n"},
      {{"rate_limited", "Tarn API 429 Too Many Requests: slow down", 429, true},
       "Error: Tarn API 429 Too Many Requests: slow down.\nNext: Wait a little, then try again.\n"},
      {{"command_failed", "flag provided but not defined: -dayz", 0, false, {"--days", "--from"}},
       "Error: Flag provided but not defined: -dayz.\nDid you mean one of these?\n  --days\n  --from\n"},
      {{"command_failed", "date range must be ordered and no longer than 180 days"},
       "Error: Date range must be ordered and no longer than 180 days.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_failure(c.failure, Style(false)), c.shown) << c.failure.message;
  // With colour only "Error:" is wrapped, in red; "boom" has no hint, and command_failed with
  // status 0 gives no step.
  EXPECT_EQ(render_failure({"command_failed", "boom"}, Style(true)), "\x1b[31mError:\x1b[0m Boom.\n");
}

// A service message naming "abc" RLO "exe.txt" must not read "abctxt.exe".
TEST(FailureView, DirectionControlsInTheServicesWordsAreBlanked) {
  // The tail after "; " starts with "try ", so it becomes the step. Its RLI and PDI each become a
  // blank, hence the two blanks before "tarn" and the blank before the full stop.
  const FailureFacts failure{"not_found", "Tarn API 404 Not Found: no asset abc\u202Eexe.txt; try \u2067tarn assets list\u2069",
                             404, false, {"abc\u202Dexe.txt", "logo\u2068.png"}};
  EXPECT_EQ(render_failure(failure, Style(false)),
            "Error: Tarn API 404 Not Found: no asset abc exe.txt.\n"
            "Did you mean one of these?\n"
            "  abc exe.txt\n"
            "  logo .png\n"
            "Next: Try  tarn assets list .\n");
  EXPECT_EQ(did_you_mean({"abc\u202Aexe.txt"}), "Did you mean `abc exe.txt`?\n");
}

TEST(FailureView, DidYouMeanAfterTheEnvelope) {
  EXPECT_EQ(did_you_mean({}), "");
  EXPECT_EQ(did_you_mean({"--days"}), "Did you mean `--days`?\n");
  EXPECT_EQ(did_you_mean({"tarn steam traffic", "tarn steam"}), "Did you mean one of these?\n  tarn steam traffic\n  tarn steam\n");
}

}  // namespace
}  // namespace tarn::view
