/*
 * Table-driven tests of `normalize_host` and `extract_host`: accepted inputs with their canonical
 * forms, refusals with their exact messages, and how `--host` words are removed from argument
 * lists.
 */
#include "config/host.h"

#include <gtest/gtest.h>

namespace tarn::config {
namespace {

const std::string kDefault = "https://api.tarn.example";

// The case of the host and its port survive, while surrounding blanks, a trailing "/" and an empty
// "?" are dropped.
TEST(NormalizeHost, AcceptsAndCanonicalises) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.example.com", "https://api.example.com"},
      {"  https://api.example.com/  ", "https://api.example.com"},
      {"HTTPS://Api.Example.COM:8443", "https://Api.Example.COM:8443"},
      {"http://localhost", "http://localhost"},
      {"http://LOCALHOST:3000/", "http://LOCALHOST:3000"},
      {"http://127.0.0.1:9", "http://127.0.0.1:9"},
      {"http://[::1]", "http://[::1]"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"https://example.com?", "https://example.com"},
      {"", "https://api.tarn.example"},
      {"   ", "https://api.tarn.example"},
  };
  for (const auto& [input, expected] : cases) {
    auto host = normalize_host(input, kDefault);
    ASSERT_TRUE(host.ok()) << input << ": " << host.error().message();
    EXPECT_EQ(*host, expected) << input;
  }
}

// Inputs without a scheme, with bad ports, brackets or escapes all fail as "invalid". The path
// check comes before the scheme check.
TEST(NormalizeHost, RefusesWithTheMessageOfTheFault) {
  const char* invalid = "invalid Tarn host";
  const char* path = "Tarn host must not include a path";
  const char* https = "Tarn host must use HTTPS (HTTP is allowed only for localhost)";
  const std::pair<const char*, const char*> cases[] = {
      {"api.example.com", invalid},
      {"localhost:8080", invalid},
      {"https://", invalid},
      {"https://user@example.com", invalid},
      {"https://user:pw@example.com", invalid},
      {"https://example.com?x=1", invalid},
      {"https://example.com#top", invalid},
      {"https://exa mple.com", invalid},
      {"https://example.com:port", invalid},
      {"https://[::1", invalid},
      {"https://example.com/\x01", invalid},
      {"://example.com", invalid},
      {"https://example.com/%zz", invalid},
      {"https://example.com/api", path},
      {"https://example.com//", path},
      {"http://example.com", https},
      {"http://localhost.example.com", https},
      {"ftp://localhost", https},
      {"http://127.0.0.2", https},
  };
  for (const auto& [input, expected] : cases) {
    auto host = normalize_host(input, kDefault);
    ASSERT_FALSE(host.ok()) << input;
    EXPECT_EQ(host.error().message(), expected) << input;
  }
}

// "--host=" after an earlier value leaves the value empty. "-host" and "--hostname" are ordinary
// words.
TEST(ExtractHost, RemovesEveryFormAndKeepsTheLastValue) {
  struct Case {
    std::vector<std::string> words;
    std::string value;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"auth", "login", "--host", "https://a.test"}, "https://a.test", {"auth", "login"}},
      {{"--host=https://a.test", "version"}, "https://a.test", {"version"}},
      {{"--host", "https://a.test", "x", "--host", "https://b.test"}, "https://b.test", {"x"}},
      {{"--host", "https://a.test", "--host="}, "", {}},
      {{"--host", "--json", "commands"}, "--json", {"commands"}},
      {{"x", "--", "--host", "h"}, "h", {"x", "--"}},
      {{"-host", "h", "--hostname"}, "", {"-host", "h", "--hostname"}},
  };
  for (const auto& c : cases) {
    auto got = extract_host(c.words);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->value, c.value);
    EXPECT_EQ(got->words, c.rest);
  }
  // A trailing "--host" with nothing after it is the only failure.
  auto missing = extract_host({"auth", "login", "--host"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "--host requires a value");
}

}  // namespace
}  // namespace tarn::config
