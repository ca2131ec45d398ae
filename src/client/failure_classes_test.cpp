#include "client/failure_classes.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// The status's class decides the exit status only when it has one of its
// own; "unavailable" shares the general one, so the code decides.
TEST(FailureClasses, StatusOfTheGeneralClassLeavesTheExitToTheCode) {
  struct Case {
    int status;
    const char* code;
    int exit;
  };
  for (const Case& c : {Case{503, "not_found", 5}, Case{503, "unavailable", 1}, Case{503, "api_error", 1},
                        Case{404, "unavailable", 5}}) {
    EXPECT_EQ(exit_status_of(c.status, c.code), c.exit) << c.status << " " << c.code;
  }
}

}  // namespace
}  // namespace tarn
