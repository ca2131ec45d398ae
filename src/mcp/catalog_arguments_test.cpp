#include "mcp/catalog_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalog/catalog.h"
#include "json/encode.h"
#include "json/parse.h"
#include "runner/operation_path.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::mcp {
namespace {

// Every option name the runner reads from the command line, in both
// spellings, and texts that only look like paths or options.
const char* const kRunnerWords[] = {"input",  "output",      "upload",          "file",    "file-field", "file_field",
                                    "format", "timeout",     "set",             "query",   "fields",     "project",
                                    "at",     "from",        "to",              "if-match", "all",       "dry-run",
                                    "stream", "json",        "idempotency-key", "host",    "help",       "-",
                                    "",       "--output",    "../x",            "a=b"};

json::Object arguments_of(const std::string& text) { return json::parse(text)->as_object(); }

// Every key an agent could try as a path key of `op`.
std::set<std::string> candidate_keys(const catalog::Operation& op) {
  std::set<std::string> keys(std::begin(kRunnerWords), std::end(kRunnerWords));
  for (const std::string& q : op.query) {
    keys.insert(q);
    keys.insert(replace_all(q, "_", "-"));
  }
  for (const std::string& f : op.form) keys.insert(f);
  if (const json::Value* p = op.input.find("properties"); p != nullptr && p->is_object()) {
    for (const json::Member& m : p->as_object()) keys.emplace(m.key());
  }
  for (std::string& name : runner::path_parameters(op.path)) keys.insert(std::move(name));
  return keys;
}

// For every operation: a path key is taken exactly when it names one of
// the operation's {parameters}, and whatever the arguments, nothing sets
// a runner setting that reaches files, the format or the time limit.
TEST(CatalogArguments, OnlyPathParametersAreTakenForEveryOperation) {
  const std::vector<catalog::Operation> all = catalog::All();
  ASSERT_FALSE(all.empty());
  for (const catalog::Operation& op : all) {
    const std::vector<std::string> allowed = runner::path_parameters(op.path);
    for (const std::string& key : candidate_keys(op)) {
      json::Object path;
      path.set(key, "v");
      json::Object arguments;
      arguments.set("path", std::move(path));
      auto decoded = decode_catalog_arguments(op, arguments);
      const bool is_parameter = std::find(allowed.begin(), allowed.end(), key) != allowed.end();
      ASSERT_EQ(decoded.ok(), is_parameter) << op.id << " path key " << quote(key);
      if (is_parameter) {
        EXPECT_EQ(decoded->invocation.paths.at(key), "v");
        continue;
      }
      const std::string& message = decoded.error().message();
      for (const std::string& name : allowed) EXPECT_NE(message.find(quote(name)), std::string::npos) << message;
      if (allowed.empty()) {
        EXPECT_NE(message.find("no path values"), std::string::npos) << message;
      }
    }

    // Every argument at once, with runner option names as query and body keys.
    json::Object path;
    for (const std::string& name : allowed) path.set(name, "v");
    json::Object query;
    json::Object body;
    for (const char* word : kRunnerWords) {
      query.set(word, "x");
      body.set(word, "x");
    }
    json::Object arguments;
    arguments.set("path", std::move(path));
    arguments.set("query", std::move(query));
    if (op.method != "GET") arguments.set("body", std::move(body));
    arguments.set("project", "my-game");
    arguments.set("fields", "data");
    arguments.set("all", true);
    arguments.set("dry_run", true);
    auto decoded = decode_catalog_arguments(op, arguments);
    ASSERT_TRUE(decoded.ok()) << op.id << ": " << decoded.error().message();
    const runner::Invocation& inv = decoded->invocation;
    const runner::Invocation plain;
    EXPECT_EQ(inv.output, "") << op.id;
    EXPECT_EQ(inv.file, "") << op.id;
    EXPECT_EQ(inv.upload_field, plain.upload_field) << op.id;
    EXPECT_EQ(inv.format, "json") << op.id;
    EXPECT_EQ(inv.timeout, plain.timeout) << op.id;
    EXPECT_FALSE(inv.stream) << op.id;
    EXPECT_EQ(inv.paths.size(), allowed.size()) << op.id;
    EXPECT_EQ(inv.query.at("output"), std::vector<std::string>{"x"}) << op.id;
    EXPECT_EQ(decoded->project, "my-game");
  }
}

TEST(CatalogArguments, BodiesAndKeysFollowTheOperation) {
  const std::vector<catalog::Operation> all = catalog::All();
  auto first = [&](auto wanted) {
    return *std::find_if(all.begin(), all.end(), wanted);
  };
  const catalog::Operation get = first([](const catalog::Operation& op) { return op.method == "GET"; });
  const catalog::Operation write = first([](const catalog::Operation& op) { return op.method == "POST"; });
  const catalog::Operation plain_write =
      first([](const catalog::Operation& op) { return op.method != "GET" && !op.idempotency; });

  struct Case {
    const catalog::Operation* op;
    std::string arguments;
    std::string problem;  // empty: decodes
  };
  const Case cases[] = {
      {&get, R"({"body":{"a":1}})", "takes no body"},
      {&get, R"({"body":{}})", ""},
      {&get, R"({"path":[]})", "\"path\" must be an object"},
      {&get, R"({"query":{"q":["a",1,true]}})", ""},
      {&write, R"({"body":{"a":{"b":[1]}}})", ""},
      {&plain_write, R"({"idempotency_key":"k"})", "does not support durable idempotency"},
  };
  for (const Case& c : cases) {
    auto decoded = decode_catalog_arguments(*c.op, arguments_of(c.arguments));
    if (c.problem.empty()) {
      EXPECT_TRUE(decoded.ok()) << c.arguments << ": " << decoded.error().message();
    } else {
      ASSERT_FALSE(decoded.ok()) << c.arguments;
      EXPECT_NE(decoded.error().message().find(c.problem), std::string::npos) << decoded.error().message();
    }
  }
  auto query = decode_catalog_arguments(get, arguments_of(R"({"query":{"q":["a",1,true]}})"));
  EXPECT_EQ(query->invocation.query.at("q"), (std::vector<std::string>{"a", "1", "true"}));
  auto body = decode_catalog_arguments(write, arguments_of(R"({"body":{"a":{"b":[1]}}})"));
  EXPECT_EQ(json::encode(*body->invocation.body.find("a")), R"({"b":[1]})");
}

}  // namespace
}  // namespace tarn::mcp
