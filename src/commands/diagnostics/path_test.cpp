/*
 * Pins every refusal rule of validate_diagnostic_path to its message, in check order, and accepts
 * paths on each route's boundaries. The same refusal table is then run through diagnostic_batch
 * with each case as the second path after a valid one. That run shows the whole batch is validated
 * before any request is sent.
 */
#include "commands/diagnostics/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/diagnostics/batch.h"
#include "testing/command_fixture.h"

namespace tarn::commands {
namespace {

// There is one constant per rule, and each must match validate_diagnostic_path's text exactly.
const std::string kEscaped = "diagnostic requires an unescaped audited relative path";
const std::string kRoute = "diagnostic route is not audited";
const std::string kQuery = "invalid diagnostic query";
const std::string kField = "diagnostic query field invalid or not audited";
const std::string kProject = "diagnostic requires an explicit project";
const std::string kDates = "diagnostic requires an ordered date range of at most seven days";
const std::string kLimit = "diagnostic limit exceeds remaining row budget";
const std::string kOffset = "invalid diagnostic offset";
const std::string kReddit = "diagnostic Reddit read requires ad ID, country and rows mode";
const std::string kPlatform = "diagnostic platform is not audited";

// Minimal accepted paths for each route; the audience path spans exactly seven days.
const std::string kCalendar = "/api/steam-page/calendar?product=my-game";
const std::string kAudience = "/api/socials/audience?product=my-game&start_date=2026-10-01&end_date=2026-10-07";
const std::string kEvents = "/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=5";
// The trailing underscore keeps this name apart from the message constant kReddit.
const std::string kReddit_ = "/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02"
                             "&scope_type=ad&scope_id=123456&breakdown=country&mode=rows&limit=10";

struct Refused {
  std::string path;
  std::string message;
  // Passed as remaining_rows; only one limit case lowers it.
  long long remaining = 100;
};

// Each rule, in the order the rules are checked; a path breaking two rules
// gets the earlier one's message.
const std::vector<Refused>& refused_paths() {
  // Cases are grouped by message. The escape group covers a host-naming "//", a scheme, "%2F" and
  // "%63" in the path, a backslash in the path or query, "#" anywhere, a blank, a newline and a
  // non-ASCII byte. The route group covers an empty path, a trailing slash, no leading slash,
  // upper case and a ".." segment, none of which equal an audited route byte for byte.
  static const std::vector<Refused> cases = {
      {"//evil.example/api/steam-page/calendar?product=my-game", kEscaped},
      {"//user@evil.example/api/steam-page/calendar?product=my-game", kEscaped},
      {"https://api.tarn.example/api/steam-page/calendar?product=my-game", kEscaped},
      {"http:/api/steam-page/calendar?product=my-game", kEscaped},
      {"/api/socials%2Faudience?product=my-game&start_date=2026-10-01&end_date=2026-10-01", kEscaped},
      {"/api/steam-page/%63alendar?product=my-game", kEscaped},
      {"/api\\steam-page/calendar?product=my-game", kEscaped},
      {"/api/steam-page/calendar?product=my\\game", kEscaped},
      {kCalendar + "#top", kEscaped},
      {"/api/steam-page/calendar#?product=my-game", kEscaped},
      {"/api/steam-page/cal endar?product=my-game", kEscaped},
      {"/api/steam-page/calendar\n?product=my-game", kEscaped},
      {"/api/steam-page/calendar\xc3\xa9?product=my-game", kEscaped},

      {"", kRoute},
      {"/api/steam-page/calendar/?product=my-game", kRoute},
      {"api/steam-page/calendar?product=my-game", kRoute},
      {"/API/steam-page/calendar?product=my-game", kRoute},
      {"/api/socials/posts?product=my-game", kRoute},
      {"/api/steam-page/../socials/audience?product=my-game", kRoute},

      {"/api/steam-page/calendar?product=my-game;x=1", kQuery},
      {"/api/steam-page/calendar?product=my%zzgame", kQuery},

      {kCalendar + "&product=my-game", kField},
      {"/api/steam-page/calendar?product=", kField},
      {"/api/steam-page/calendar?product", kField},
      {kCalendar + "&start_date=2026-10-01", kField},
      {kCalendar + "&=x", kField},
      {kAudience + "&limit=5", kField},
      {kEvents + "&debug=1", kField},
      {kEvents + "&offset=", kField},

      {"/api/steam-page/calendar", kProject},
      {"/api/steam-page/calendar?product=my.game", kProject},
      {"/api/steam-page/calendar?product=my+game", kProject},
      {"/api/steam-page/calendar?product=" + std::string(101, 'a'), kProject},

      {"/api/socials/audience?product=my-game", kDates},
      {"/api/socials/audience?product=my-game&start_date=2026-10-01", kDates},
      {"/api/socials/audience?product=my-game&start_date=2026-10-01&end_date=2026-10-08", kDates},
      {"/api/socials/audience?product=my-game&start_date=2026-10-02&end_date=2026-10-01", kDates},
      {"/api/socials/audience?product=my-game&start_date=2026-02-27&end_date=2026-02-30", kDates},
      {"/api/socials/audience?product=my-game&start_date=2026-10-1&end_date=2026-10-02", kDates},
      {"/api/socials/audience?product=my-game&start_date=20261001&end_date=20261002", kDates},
      {"/api/reddit/report-breakdowns?product=my-game&scope_type=ad&scope_id=1&breakdown=country&mode=rows&limit=1",
       kDates},

      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01", kLimit},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=0", kLimit},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=101", kLimit},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=41", kLimit, 40},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=-1", kLimit},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=5x", kLimit},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=99999999999999999999",
       kLimit},
      {kEvents + "&offset=-1", kOffset},
      {kEvents + "&offset=1000001", kOffset},
      {kEvents + "&offset=ten", kOffset},

      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&limit=10", kReddit},
      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&scope_type=campaign"
       "&scope_id=123456&breakdown=country&mode=rows&limit=10",
       kReddit},
      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&scope_type=ad"
       "&scope_id=t3_abc&breakdown=country&mode=rows&limit=10",
       kReddit},
      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&scope_type=ad"
       "&scope_id=" + std::string(31, '1') + "&breakdown=country&mode=rows&limit=10",
       kReddit},
      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&scope_type=ad"
       "&scope_id=123456&breakdown=region&mode=rows&limit=10",
       kReddit},
      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&scope_type=ad"
       "&scope_id=123456&breakdown=country&limit=10",
       kReddit},

      {kAudience + "&platform=X", kPlatform},
      {kAudience + "&platform=mastodon", kPlatform},
      {kAudience + "&platform=x,,youtube", kPlatform},
      {kEvents + "&platform=youtube,", kPlatform},
  };
  // The Reddit case without dates fails on dates before its Reddit fields are looked at. The
  // 20-digit limit fails the length cap rather than overflowing.
  return cases;
}

// Field cases include a repeated product, "product=" and a bare "product", a field belonging to
// another route, an unlisted name and an empty offset. Platform cases include a case mismatch and
// empty items.
TEST(ValidateDiagnosticPath, RefusesEachRuleWithItsMessage) {
  for (const Refused& c : refused_paths()) {
    // Each case uses its own budget; "limit=41" against 40 remaining sits one above it.
    Error e = validate_diagnostic_path(c.path, c.remaining);
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(e.message(), c.message) << c.path;
  }
}

// Accepted cases sit on the boundaries: a 100-byte product, an escaped "-" in the query, a limit
// equal to the remaining budget, offset 0 and 1000000, a 30-digit scope_id, and seven-day ranges
// across a leap day and across a year end.
TEST(ValidateDiagnosticPath, AcceptsAuditedReads) {
  const std::vector<std::pair<std::string, long long>> accepted = {
      {kCalendar, 100},
      {"/api/steam-page/calendar?product=My_Game-2", 100},
      {"/api/steam-page/calendar?product=" + std::string(100, 'a'), 100},
      {"/api/steam-page/calendar?product=my%2Dgame", 100},  // escapes in the query decode first
      {"/api/steam-page/calendar?&product=my-game&", 100},  // empty pieces are skipped
      {kAudience, 100},
      {kAudience + "&platform=x,youtube", 100},
      {kAudience + "&platform=x%2Cyoutube", 100},
      {"/api/socials/audience?product=my-game&start_date=2028-02-28&end_date=2028-03-05", 100},  // over a leap day
      {"/api/socials/audience?product=my-game&start_date=2026-12-29&end_date=2027-01-04", 100},
      {kEvents, 5},
      {kEvents + "&offset=0", 100},
      {kEvents + "&offset=1000000", 100},
      {"/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-01&limit=040", 40},
      {kReddit_, 10},
      {"/api/reddit/report-breakdowns?product=my-game&start_date=2026-10-01&end_date=2026-10-02&scope_type=ad"
       "&scope_id=" + std::string(30, '9') + "&breakdown=country&mode=rows&limit=1",
       1},
  };
  for (const auto& [path, remaining] : accepted) {
    // Each path uses its own remaining budget; for example, kEvents with "limit=5" has exactly 5
    // rows left.
    Error e = validate_diagnostic_path(path, remaining);
    EXPECT_FALSE(e) << path << ": " << e.message();
  }
}

// A refused path ends the batch before its first request, even when it is
// not the first path.
TEST(ValidateDiagnosticPath, RefusedPathsMakeNoRequest) {
  // A fresh fixture whose transport records any request made during the loop.
  testing::CommandFixture f;

  for (const Refused& c : refused_paths()) {
    DiagnosticOptions options;
    // max_rows serves as the remaining budget that the limit cases need.
    options.max_rows = c.remaining;
    // The refused path comes after a valid calendar path, so the case proves that no path is sent
    // before every path is checked.
    options.paths = {kCalendar, c.path};
    DiagnosticBatchResult result = diagnostic_batch(f.app, "https://tarn.test", Context::background(), options);
    ASSERT_TRUE(result.error) << c.path;
    EXPECT_EQ(result.error.message(), c.message) << c.path;
    // No receipts are produced, not even for the valid first path.
    EXPECT_TRUE(result.receipts.empty()) << c.path;
  }
  // This is checked once after the loop, so across every case the transport saw no request at all.
  EXPECT_TRUE(f.transport.requests().empty());
}

}  // namespace
}  // namespace tarn::commands
