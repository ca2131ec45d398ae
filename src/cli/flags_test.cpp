/*
 * Tests the FlagSet option parser and the duration parser and formatter. Each FlagSet test builds
 * a fresh set over a Parsed record with make_set, parses a word list with a StringWriter as the
 * error writer, then checks the bound fields, the leftover words, was_set and what was written.
 * Error cases check both the returned message and that the writer holds exactly that message, a
 * newline, then usage(). Duration cases check the nanosecond count and canonical text of good
 * input, and the messages for bad input.
 */
#include "cli/flags.h"

#include <gtest/gtest.h>

namespace tarn::cli {
namespace {

// The fields that make_set binds; settings is a RepeatedFlags, so each occurrence of --setting is
// appended rather than replacing the last.
struct Parsed {
  std::string project;
  bool json = false;
  long long limit = 0;
  Duration timeout{};
  RepeatedFlags settings;
};

// The set's name reappears as the first line of usage(); the limit default of 50 and the
// two-minute timeout show in usage and stay in the fields when those options are not given.
std::unique_ptr<FlagSet> make_set(Parsed& p) {
  auto set = std::make_unique<FlagSet>("wishlists history");
  set->add_string("project", &p.project, "", "project `slug`");
  set->add_bool("json", &p.json, false, "write JSON");
  set->add_int("limit", &p.limit, 50, "maximum rows");
  set->add_duration("timeout", &p.timeout, std::chrono::minutes(2), "how long to wait");
  set->add_value("setting", &p.settings, "a key=value setting (repeatable)");
  return set;
}

TEST(FlagSet, AcceptsOneOrTwoDashesAndBothValueForms) {
  Parsed p;
  auto set = make_set(p);
  StringWriter err;
  // Parsing stops at "rest", so the later "--limit 9" stays in args() instead of overriding 7;
  // "-setting=y=2" splits at the first "=" only, giving the value "y=2"; "1h30m" gives 90 minutes.
  ASSERT_FALSE(set->parse({"-project", "a", "--limit=7", "--json", "--timeout", "1h30m", "--setting", "x=1",
                           "-setting=y=2", "rest", "--limit", "9"},
                          err));
  EXPECT_EQ(p.project, "a");
  EXPECT_EQ(p.limit, 7);
  EXPECT_TRUE(p.json);
  EXPECT_EQ(p.timeout, std::chrono::minutes(90));
  EXPECT_EQ(p.settings.values(), (std::vector<std::string>{"x=1", "y=2"}));
  // text() joins the collected values with commas.
  EXPECT_EQ(p.settings.text(), "x=1,y=2");
  EXPECT_EQ(set->args(), (std::vector<std::string>{"rest", "--limit", "9"}));
  EXPECT_TRUE(set->was_set("limit"));
  EXPECT_TRUE(err.text().empty());
}

TEST(FlagSet, SwitchTakesValueOnlyAfterEquals) {
  Parsed p;
  auto set = make_set(p);
  StringWriter err;
  // A switch never takes the next word, so "false" is the first non-option: parsing stops there
  // and "--project --json" is left unparsed in args().
  ASSERT_FALSE(set->parse({"--json", "false", "--project", "--json"}, err));
  EXPECT_TRUE(p.json);
  EXPECT_EQ(set->args(), (std::vector<std::string>{"false", "--project", "--json"}));

  Parsed q;
  auto other = make_set(q);
  // "--" ends the options and is itself dropped, so "--limit 3" reaches args() and limit keeps its
  // default of 50.
  ASSERT_FALSE(other->parse({"--json=false", "--", "--limit", "3"}, err));
  EXPECT_FALSE(q.json);
  EXPECT_EQ(q.limit, 50);
  EXPECT_EQ(other->args(), (std::vector<std::string>{"--limit", "3"}));
}

TEST(FlagSet, ErrorsWriteMessageThenUsage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Every message names the flag with a single dash, however it was written. The twenty-digit
  // value is beyond the range of long long, a bare "5" is not a duration without a unit, and three
  // dashes or an empty name are syntax errors.
  const Case cases[] = {
      {{"--verbose"}, "flag provided but not defined: -verbose"},
      {{"--limit"}, "flag needs an argument: -limit"},
      {{"--limit", "ten"}, "invalid value \"ten\" for flag -limit: parse error"},
      {{"--limit=99999999999999999999"}, "invalid value \"99999999999999999999\" for flag -limit: value out of range"},
      {{"--timeout", "5"}, "invalid value \"5\" for flag -timeout: parse error"},
      {{"--json=maybe"}, "invalid boolean value \"maybe\" for -json: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const auto& c : cases) {
    Parsed p;
    auto set = make_set(p);
    StringWriter err;
    Error e = set->parse(c.args, err);
    ASSERT_TRUE(e) << c.message;
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(err.text(), std::string(c.message) + "\n" + set->usage());
  }
}

TEST(FlagSet, HelpPrintsUsageAndSignalsHelp) {
  // None of these names is defined, so all three spellings ask for help; the writer then holds the
  // usage alone, with no message line before it.
  for (const char* word : {"-h", "--help", "-help"}) {
    Parsed p;
    auto set = make_set(p);
    StringWriter err;
    Error e = set->parse({word}, err);
    EXPECT_TRUE(e.is(ErrorKind::HelpRequested));
    EXPECT_EQ(e.message(), "flag: help requested");
    EXPECT_EQ(err.text(), set->usage());
  }
}

TEST(FlagSet, UsageListsOptionsSortedWithTypesAndDefaults) {
  Parsed p;
  auto set = make_set(p);
  bool v = false;
  set->add_bool("v", &v, false, "verbose");
  std::string mode;
  set->add_string("mode", &mode, "fast", "how to run");
  // Options are listed sorted by name, not in registration order. A backquoted word in the usage
  // text becomes the argument name. Switches show no type, and a name of one letter keeps its text
  // on the same line after a tab. Empty or false defaults are not shown; integers are plain,
  // strings quoted and durations in canonical form.
  EXPECT_EQ(set->usage(),
            "Usage of wishlists history:\n"
            "  -json\n    \twrite JSON\n"
            "  -limit int\n    \tmaximum rows (default 50)\n"
            "  -mode string\n    \thow to run (default \"fast\")\n"
            "  -project slug\n    \tproject slug\n"
            "  -setting value\n    \ta key=value setting (repeatable)\n"
            "  -timeout duration\n    \thow long to wait (default 2m0s)\n"
            "  -v\tverbose\n");
}

TEST(Duration, ParsesAndFormatsLikeTheUsualNotation) {
  struct Case {
    const char* text;
    long long nanos;
    const char* canonical;
  };
  // "1.5h" and "1h30m" both give 5.4e12 ns. ".5s" formats as "500ms" because a value under one
  // second uses a smaller unit, and "0" is the one number accepted without a unit.
  const Case cases[] = {
      {"2m", 120'000'000'000LL, "2m0s"},
      {"100ms", 100'000'000LL, "100ms"},
      {"1h30m", 5'400'000'000'000LL, "1h30m0s"},
      {"1.5h", 5'400'000'000'000LL, "1h30m0s"},
      {"0", 0, "0s"},
      {"-1.5s", -1'500'000'000LL, "-1.5s"},
      {"1h1m1.001s", 3'661'001'000'000LL, "1h1m1.001s"},
      {"250us", 250'000LL, "250\xc2\xb5s"},
      {"3ns", 3, "3ns"},
      {".5s", 500'000'000LL, "500ms"},
  };
  for (const auto& c : cases) {
    auto d = parse_duration(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().message();
    EXPECT_EQ(d->count(), c.nanos) << c.text;
    EXPECT_EQ(format_duration(*d), c.canonical) << c.text;
  }
  // "9999999999h" would be about 3.6e22 ns, far past the roughly 9.2e18 a signed 64-bit count
  // holds, so it is refused as invalid.
  const std::pair<const char*, const char*> bad[] = {
      {"", "time: invalid duration \"\""},
      {"5", "time: missing unit in duration \"5\""},
      {"2x", "time: unknown unit \"x\" in duration \"2x\""},
      {"m", "time: invalid duration \"m\""},
      {"1.s.", "time: invalid duration \"1.s.\""},
      {"9999999999h", "time: invalid duration \"9999999999h\""},
  };
  for (const auto& [text, message] : bad) {
    auto d = parse_duration(text);
    ASSERT_FALSE(d.ok()) << text;
    EXPECT_EQ(d.error().message(), message);
  }
}

}  // namespace
}  // namespace tarn::cli
