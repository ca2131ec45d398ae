/*
 * Tests the option parser and the budget check separately. Parsing accepts either dash form and
 * repeated paths, fills defaults, and reports leftover words and bad values. The budget cases pin
 * each limit from both sides.
 */
#include "commands/diagnostics/options.h"

#include <gtest/gtest.h>

namespace tarn::commands {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

TEST(ParseDiagnosticOptions, DefaultsAndRepeatedPaths) {
  StringWriter err;
  // "-path=/b" uses one dash and the "=" form; both forms append to the same list in order.
  auto parsed = parse_diagnostic_options({"--path", "/a", "-path=/b", "--max-rows", "40", "--timeout=2m"}, err);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->paths, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(parsed->max_requests, 10);
  EXPECT_EQ(parsed->max_rows, 40);
  EXPECT_EQ(parsed->timeout, minutes(2));
  EXPECT_EQ(err.text(), "");

  // No words yields every default, including an empty path list. Parsing allows that list; the
  // budget check refuses it.
  auto defaults = parse_diagnostic_options({}, err);
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->paths.empty());
  EXPECT_EQ(defaults->max_requests, 10);
  EXPECT_EQ(defaults->max_rows, 100);
  EXPECT_EQ(defaults->timeout, seconds(30));
}

TEST(ParseDiagnosticOptions, Failures) {
  StringWriter err;
  auto extra = parse_diagnostic_options({"--path", "/a", "more"}, err);
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().message(), "unexpected diagnostics arguments");

  auto bad = parse_diagnostic_options({"--timeout", "soon"}, err);
  ASSERT_FALSE(bad);
  // The parser names the flag with one dash and writes usage, including the flag descriptions, to
  // `err`.
  EXPECT_EQ(bad.error().message(), "invalid value \"soon\" for flag -timeout: parse error");
  EXPECT_NE(err.text().find("Usage of diagnostics get:"), std::string::npos);
  EXPECT_NE(err.text().find("audited relative GET path; repeat for a bounded batch"), std::string::npos);

  auto help = parse_diagnostic_options({"--help"}, err);
  ASSERT_FALSE(help);
  EXPECT_TRUE(help.error().is(ErrorKind::HelpRequested));
}

TEST(DiagnosticBudgets, Ranges) {
  // Builds options holding `paths` copies of one path.
  auto with = [](std::size_t paths, long long requests, long long rows, Duration timeout) {
    DiagnosticOptions o;
    o.paths.assign(paths, "/p");
    o.max_requests = requests;
    o.max_rows = rows;
    o.timeout = timeout;
    return o;
  };
  struct Case {
    DiagnosticOptions options;
    bool valid;
  };
  // Valid rows sit exactly on the limits: 10 paths for 10 requests, 1 row, 10 minutes, and a 1 ns
  // timeout. Each invalid row steps one unit past one limit.
  const Case cases[] = {
      {with(1, 10, 100, seconds(30)), true},
      {with(10, 10, 1, minutes(10)), true},
      {with(1, 1, 100, std::chrono::nanoseconds(1)), true},
      {with(0, 10, 100, seconds(30)), false},    // no path
      {with(11, 10, 100, seconds(30)), false},   // more paths than the hard limit
      {with(3, 2, 100, seconds(30)), false},     // more paths than the request budget
      {with(1, 0, 100, seconds(30)), false},
      {with(1, 11, 100, seconds(30)), false},
      {with(1, 10, 0, seconds(30)), false},
      {with(1, 10, 101, seconds(30)), false},
      {with(1, 10, 100, seconds(0)), false},
      {with(1, 10, 100, -seconds(1)), false},
      {with(1, 10, 100, minutes(11)), false},
      {with(1, 10, 100, minutes(10) + std::chrono::nanoseconds(1)), false},
  };
  for (const Case& c : cases) {
    // The failure message prints every budget so that a failing row can be identified.
    EXPECT_EQ(diagnostic_budgets_valid(c.options), c.valid)
        << c.options.paths.size() << " paths, " << c.options.max_requests << " requests, " << c.options.max_rows
        << " rows, " << format_duration(c.options.timeout);
  }
}

}  // namespace
}  // namespace tarn::commands
