// The program's outer behaviour: help, version, the error envelope and exit
// statuses, host selection and configuration errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/build_paths.h"
#include "tarn_runner.h"

namespace tarn::e2e {
namespace {

const char kUnknownEnvelope[] =
    "{\"contract\":\"tarn.commands.v1\",\"error\":{\"code\":\"command_failed\",\"message\":\"unknown command "
    "\\\"frobnicate\\\"; run `tarn help`\",\"retryable\":false}}\n";

std::string envelope_for(const std::string& message_json) {
  return "{\"contract\":\"tarn.commands.v1\",\"error\":{\"code\":\"command_failed\",\"message\":" + message_json +
         ",\"retryable\":false}}\n";
}

TEST(FrontEnd, HelpIsPrintedForEveryHelpSpelling) {
  Tarn tarn;
  Outcome reference = tarn.run({});
  ASSERT_EQ(reference.status, 0);
  // The golden text names the stock default host; a test build may use another.
  std::string expected = read_text(std::string(TARN_SOURCE_DIR) + "/tests/e2e/testdata/help.txt");
  const std::string stock = "https://api.tarn.example";
  expected.replace(expected.find(stock), stock.size(), TARN_DEFAULT_HOST_FOR_TESTS);
  EXPECT_EQ(reference.out, expected);
  EXPECT_TRUE(reference.err.empty());
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"help"}, {"--help"}, {"-h"}, {"--host", "https://example.test"}, {"--host=https://x.test", "help"}}) {
    Outcome o = tarn.run(args);
    EXPECT_EQ(o.status, 0) << args[0];
    EXPECT_EQ(o.out, reference.out) << args[0];
  }
}

TEST(FrontEnd, VersionPrintsOneLine) {
  Tarn tarn;
  for (const char* word : {"version", "--version"}) {
    Outcome o = tarn.run({word});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out.rfind("tarn ", 0) == 0 && o.out.back() == '\n' && o.out.find('\n') == o.out.size() - 1)
        << o.out;
  }
  Outcome v = tarn.run({"-v"});
  EXPECT_EQ(v.status, 1);
  EXPECT_EQ(v.err, envelope_for(R"("unknown command \"-v\"; run `tarn help`")"));
}

TEST(FrontEnd, UnknownCommandsEndInTheEnvelope) {
  Tarn tarn;
  Outcome o = tarn.run({"frobnicate"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, kUnknownEnvelope);

  // Quotes, backslashes, control characters and HTML-significant bytes.
  Outcome odd = tarn.run({"a\"b\\c\x01<&>"});
  EXPECT_EQ(odd.status, 1);
  EXPECT_EQ(odd.err, envelope_for(R"("unknown command \"a\\\"b\\\\c\\x01\u003c\u0026\u003e\"; run `tarn help`")"));
}

struct HostCase {
  std::vector<std::string> args;
  std::string api_url;  // TARN_API_URL, unset when empty
  const char* message;  // expected error, or nullptr for success
};

TEST(FrontEnd, HostSelectionErrorsFailEveryCommand) {
  const HostCase cases[] = {
      {{"help"}, "http://example.com", "Tarn host must use HTTPS (HTTP is allowed only for localhost)"},
      {{"version"}, "not a url", "invalid Tarn host"},
      {{"help"}, "https://example.com/api", "Tarn host must not include a path"},
      {{"help"}, "https://user@example.com", "invalid Tarn host"},
      {{"help", "--host"}, "", "--host requires a value"},
      {{"--host", "https://ok.test", "help"}, "http://bad.example", nullptr},
      {{"help"}, "   ", nullptr},
      {{"help"}, "http://127.0.0.1:8080/", nullptr},
  };
  for (const auto& c : cases) {
    Tarn tarn;
    std::map<std::string, std::string> env;
    if (!c.api_url.empty()) env["TARN_API_URL"] = c.api_url;
    Outcome o = tarn.run_with(c.args, env);
    if (c.message == nullptr) {
      EXPECT_EQ(o.status, 0) << c.api_url << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 1) << c.api_url;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, envelope_for(std::string("\"") + c.message + "\"")) << c.api_url;
  }
}

TEST(FrontEnd, DamagedConfigurationFailsEvenHelpAndIsLeftAsItWas) {
  Tarn tarn;
  const std::string path = tarn.config_dir() + "/config.json";
  write_text(path, "{\"host\": ");
  Outcome o = tarn.run({"help"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, envelope_for(R"("read config: unexpected end of JSON input")"));
  EXPECT_EQ(read_text(path), "{\"host\": ");

  write_text(path, "{\"host\": \"https://saved.example\"}");
  Outcome ok = tarn.run({"help"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find("[--host " TARN_DEFAULT_HOST_FOR_TESTS "]"), std::string::npos);
}

TEST(FrontEnd, ConfiguredHostIsCheckedAndNoCommandCreatesTheFile) {
  Tarn tarn;
  write_text(tarn.config_dir() + "/config.json", "{\"host\": \"http://saved.example\"}");
  Outcome o = tarn.run({"version"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Tarn host must use HTTPS"), std::string::npos);

  Tarn fresh;
  EXPECT_EQ(fresh.run({"help"}).status, 0);
  EXPECT_EQ(fresh.run({"nope"}).status, 1);
  struct stat st {};
  EXPECT_NE(::stat((fresh.config_dir() + "/config.json").c_str(), &st), 0);
}

TEST(FrontEnd, RelativeXdgConfigHomeIsRefused) {
  Invocation inv;
  inv.args = {"help"};
  inv.env = {{"XDG_CONFIG_HOME", "relative/dir"}, {"HOME", "/nonexistent"}};
  Outcome o = run_program(TARN_BINARY, inv);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, envelope_for(R"("path in $XDG_CONFIG_HOME is relative")"));
}

}  // namespace
}  // namespace tarn::e2e
