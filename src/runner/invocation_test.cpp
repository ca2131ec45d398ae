#include "runner/invocation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "catalog/catalog.h"
#include "client/command_error.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/temp_dir.h"
#include "testing/test_time.h"
#include "util/clock.h"

namespace tarn::runner {
namespace {

constexpr const char* kHost = "https://tarn.test";

json::Object object(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v && v->is_object()) << text;
  return v->as_object();
}

catalog::Operation write_operation() {
  catalog::Operation op;
  op.id = "things.update";
  op.method = "POST";
  op.path = "/api/things/{id}";
  op.project = true;
  op.idempotency = true;
  op.query = {"page_size", "start_date"};
  op.input = object(R"({"type":"object","additionalProperties":true,"properties":{
      "title":{"type":"string"},"limit":{"type":"integer"},"tags":{"type":"array","items":{"type":"string"}},
      "format":{"type":"string"},"scheduled_for":{"type":"string"},"product":{"type":"string"},
      "visibility":{"type":"string","enum":["personal","project"]},"loose":{}}})");
  op.defaults = object(R"({"kind":"post","title":"Default"})");
  return op;
}

catalog::Operation read_operation() {
  catalog::Operation op;
  op.id = "things.list";
  op.method = "GET";
  op.path = "/api/things";
  op.query = {"page_size", "start_date", "end_date"};
  op.input = object(R"({"type":"object","properties":{}})");
  return op;
}

catalog::Operation upload_operation() {
  catalog::Operation op;
  op.id = "batches.files.upload";
  op.method = "POST";
  op.path = "/api/batches/{batch}/files/{file}";
  op.form = {"steam_app_id", "title"};
  op.input = object(R"({"type":"object","properties":{}})");
  return op;
}

// The fields of an invocation that differ from their start values.
std::string describe(const Invocation& inv, const catalog::Operation& op) {
  json::Object out;
  if (inv.stream) out.set("stream", true);
  if (inv.all) out.set("all", true);
  if (inv.dry) out.set("dry", true);
  if (!inv.query.empty()) {
    json::Object query;
    for (const auto& [k, values] : inv.query) {
      json::Array list;
      for (const auto& v : values) list.emplace_back(v);
      query.set(k, std::move(list));
    }
    out.set("query", std::move(query));
  }
  if (!(inv.body == op.defaults)) out.set("body", inv.body);
  if (!inv.paths.empty()) {
    json::Object paths;
    for (const auto& [k, v] : inv.paths) paths.set(k, v);
    out.set("paths", std::move(paths));
  }
  for (const auto& [name, value, start] :
       std::initializer_list<std::tuple<const char*, const std::string&, const char*>>{
           {"output", inv.output, ""},
           {"format", inv.format, "json"},
           {"fields", inv.fields, ""},
           {"file", inv.file, ""},
           {"upload_field", inv.upload_field, "file"},
           {"idempotency", inv.idempotency, ""}}) {
    if (value != start) out.set(name, value);
  }
  if (inv.timeout != kDefaultOperationTimeout) {
    out.set("timeout_ms", std::chrono::duration_cast<std::chrono::milliseconds>(inv.timeout).count());
  }
  return json::encode(out);
}

struct AppFixture {
  StringWriter out;
  StringWriter err;
  MapEnvironment env;
  FixedClock clock{testing::test_now()};
  cli::App app{kHost, {}, nullptr, nullptr, out, err, env, clock};
  explicit AppFixture(const std::string& selected = "saved-game") {
    if (!selected.empty()) app.config.set_project(kHost, selected);
  }
};

InputReader stdin_with(std::string text) {
  return [text](std::size_t limit) -> Result<std::string> {
    EXPECT_EQ(limit, 16u * 1024 * 1024 + 1);  // one byte more tells a cut text
    return text.substr(0, limit);
  };
}

TEST(ParseInvocation, Options) {
  testing::TempDir dir;
  std::ofstream(dir.file("a.json")) << R"({"title":"From A","tags":["a"],"limit":1})";
  std::ofstream(dir.file("b.json")) << R"({"title":"From B","loose":{"x":1}})";
  const std::string a = dir.file("a.json");
  const std::string b = dir.file("b.json");
  struct Case {
    const char* name;
    catalog::Operation op;
    std::vector<std::string> words;
    std::string expected;
  };
  const Case cases[] = {
      {"switches and ignored words",
       read_operation(),
       {"--json", "--no-input", "--stream", "--all", "--dry-run"},
       R"({"all":true,"dry":true,"stream":true})"},
      {"a switch word as a value", read_operation(), {"--fields", "--all"}, R"({"fields":"--all"})"},
      {"query option from parameter",
       read_operation(),
       {"--page-size", "50", "--page-size=60"},
       R"({"query":{"page_size":["60"]}})"},
      {"--query accumulates, literal names",
       read_operation(),
       {"--query", "page_size=50", "--query", "page_size=60", "--query", "odd.name=", "--query=x=a=b"},
       R"({"query":{"odd.name":[""],"page_size":["50","60"],"x":["a=b"]}})"},
      {"--from and --to",
       read_operation(),
       {"--from", "2026-01-01", "--to=2026-01-31", "--from", "2026-01-02"},
       R"({"query":{"end_date":["2026-01-31"],"start_date":["2026-01-02"]}})"},
      {"project of an unscoped operation is sent as given",
       read_operation(),
       {"--project", " raw "},
       R"({"query":{"product":[" raw "]}})"},
      {"runner options",
       read_operation(),
       {"--output", "o.json", "--format", "ndjson", "--fields", "rows", "--timeout", "1m30s"},
       R"({"fields":"rows","format":"ndjson","output":"o.json","timeout_ms":90000})"},
      {"project-scoped write resolves the selection and fills product",
       write_operation(),
       {"--id", "t1"},
       R"({"body":{"kind":"post","product":"saved-game","title":"Default"},"paths":{"id":"t1"},)"
       R"("query":{"product":["saved-game"]}})"},
      {"--project wins over --query product; --product is the body field",
       write_operation(),
       {"--id", "t1", "--product", "p1", "--query", "product=p2", "--project", " mine "},
       R"({"body":{"kind":"post","product":"p1","title":"Default"},"paths":{"id":"t1"},"query":{"product":["mine"]}})"},
      {"a body product is kept",
       write_operation(),
       {"--id", "t1", "--product", "body-product"},
       R"({"body":{"kind":"post","product":"body-product","title":"Default"},"paths":{"id":"t1"},)"
       R"("query":{"product":["saved-game"]}})"},
      {"typed body options",
       write_operation(),
       {"--id", "t1", "--title", "123", "--limit", "5", "--tags", "[\"x\",\"y\"]", "--loose", "true", "--visibility",
        "project"},
       R"({"body":{"kind":"post","limit":5,"loose":true,"product":"saved-game","tags":["x","y"],"title":"123",)"
       R"("visibility":"project"},"paths":{"id":"t1"},"query":{"product":["saved-game"]}})"},
      {"untyped field keeps a non-JSON word as text",
       write_operation(),
       {"--id", "t1", "--loose", "Hello"},
       R"({"body":{"kind":"post","loose":"Hello","product":"saved-game","title":"Default"},"paths":{"id":"t1"},)"
       R"("query":{"product":["saved-game"]}})"},
      {"files merge in order, options win over files",
       write_operation(),
       {"--id", "t1", "--title", "Option", "--input", a, "--input=" + b},
       R"({"body":{"kind":"post","limit":1,"loose":{"x":1},"product":"saved-game","tags":["a"],"title":"Option"},)"
       R"("paths":{"id":"t1"},"query":{"product":["saved-game"]}})"},
      {"--set with dots and JSON values",
       write_operation(),
       {"--id", "t1", "--set", "title=\"Set\"", "--set", "a.b={\"c\":[1]}", "--set=limit=2"},
       R"({"body":{"a.b":{"c":[1]},"kind":"post","limit":2,"product":"saved-game","title":"Set"},)"
       R"("paths":{"id":"t1"},"query":{"product":["saved-game"]}})"},
      {"runner options win over same-named fields",
       write_operation(),
       {"--id", "t1", "--format", "csv"},
       R"({"body":{"kind":"post","product":"saved-game","title":"Default"},"format":"csv","paths":{"id":"t1"},)"
       R"("query":{"product":["saved-game"]}})"},
      {"--at sets scheduled_for",
       write_operation(),
       {"--id", "t1", "--at", "2026-05-01T10:00:00Z"},
       R"({"body":{"kind":"post","product":"saved-game","scheduled_for":"2026-05-01T10:00:00Z","title":"Default"},)"
       R"("paths":{"id":"t1"},"query":{"product":["saved-game"]}})"},
      {"idempotency key",
       write_operation(),
       {"--id", "t1", "--idempotency-key", "k-1"},
       R"({"body":{"kind":"post","product":"saved-game","title":"Default"},"idempotency":"k-1","paths":{"id":"t1"},)"
       R"("query":{"product":["saved-game"]}})"},
      {"--file names a path parameter when there is one",
       upload_operation(),
       {"--batch", "b1", "--file", "f1", "--upload", "photo.png", "--file-field", "image"},
       R"({"file":"photo.png","paths":{"batch":"b1","file":"f1"},"upload_field":"image"})"},
      {"form fields, with and without JSON",
       upload_operation(),
       {"--batch", "b", "--file", "f", "--steam-app-id", "5", "--title", "Hello"},
       R"({"body":{"steam_app_id":5,"title":"Hello"},"paths":{"batch":"b","file":"f"}})"},
      {"--file is the upload otherwise", read_operation(), {"--file", "photo.png"}, R"({"file":"photo.png"})"},
      {"a GET body is never validated",
       read_operation(),
       {"--input", a},
       R"({"body":{"limit":1,"tags":["a"],"title":"From A"}})"},
  };
  AppFixture fixture;
  for (const Case& c : cases) {
    auto inv = parse_invocation(fixture.app, c.words, c.op, stdin_with("{}"));
    ASSERT_TRUE(inv) << c.name << ": " << inv.error().message();
    EXPECT_EQ(describe(*inv, c.op), c.expected) << c.name;
  }
}

TEST(ParseInvocation, Errors) {
  auto unknown_flag = [](const std::string& name) {
    return "unknown flag --" + name + "; use --help, --input, --query name=value or --set field=JSON";
  };
  struct Case {
    const char* name;
    catalog::Operation op;
    std::vector<std::string> words;
    std::string message;
    const char* code = "";  // of a command error
  };
  const Case cases[] = {
      {"stray word", read_operation(), {"extra"}, "unexpected argument \"extra\"; use --help for this operation"},
      {"single dash", read_operation(), {"-x"}, "unexpected argument \"-x\"; use --help for this operation"},
      {"missing value", read_operation(), {"--output"}, "--output requires a value"},
      {"stray word comes before option errors",
       read_operation(),
       {"--bogus", "1", "oops"},
       "unexpected argument \"oops\"; use --help for this operation"},
      {"input errors come before option errors",
       read_operation(),
       {"--bogus", "1", "--input", "/nonexistent/x.json"},
       "open /nonexistent/x.json: no such file or directory"},
      {"unknown option", read_operation(), {"--bogus", "1"}, unknown_flag("bogus")},
      {"--all=true is an ordinary option", read_operation(), {"--all=true"}, unknown_flag("all")},
      {"options fail in command-line order",
       read_operation(),
       {"--timeout", "soon", "--bogus", "1"},
       "invalid --timeout"},
      {"zero timeout", read_operation(), {"--timeout", "0s"}, "invalid --timeout"},
      {"--set without =", write_operation(), {"--set", "title"}, "--set needs field=JSON"},
      {"--set without a field", write_operation(), {"--set", "=1"}, "--set needs field=JSON"},
      {"--set with a bare word", write_operation(), {"--set", "title=New"}, "--set title requires a JSON value"},
      {"--query without a name", read_operation(), {"--query", "=x"}, "--query needs name=value"},
      {"--query without =", read_operation(), {"--query", "x"}, "--query needs name=value"},
      {"typed field", write_operation(), {"--limit", "abc"}, "--limit needs a JSON integer"},
      {"--at elsewhere", read_operation(), {"--at", "now"}, "--at is only supported by schedule operations"},
      {"idempotency unsupported",
       read_operation(),
       {"--idempotency-key", "k"},
       "this operation does not support durable idempotency; do not retry an uncertain write"},
      {"If-Match",
       write_operation(),
       {"--if-match", "x"},
       "If-Match is not supported; use the operation's expected_revision input where available"},
      {"validation",
       write_operation(),
       {"--id", "t", "--visibility", "public"},
       "visibility must be [personal project]",
       "invalid_input"},
      {"validation comes before the format check",
       write_operation(),
       {"--id", "t", "--set", "limit=1.5", "--format", "xml"},
       "limit must be an integer",
       "invalid_input"},
      {"format", write_operation(), {"--id", "t", "--format", "xml"}, "--format must be json, csv or ndjson"},
  };
  AppFixture fixture;
  for (const Case& c : cases) {
    auto inv = parse_invocation(fixture.app, c.words, c.op, stdin_with("{}"));
    ASSERT_FALSE(inv) << c.name;
    EXPECT_EQ(inv.error().message(), c.message) << c.name;
    const CommandError* ce = find_command_error(inv.error());
    EXPECT_EQ(ce == nullptr ? "" : ce->code, std::string(c.code)) << c.name;
  }
}

TEST(ParseInvocation, StandardInput) {
  AppFixture fixture;
  auto ok = parse_invocation(fixture.app, {"--input", "-"}, read_operation(), stdin_with(R"({"a":1})"));
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(json::encode(ok->body), R"({"a":1})");
  for (const char* text : {"null", "[1]", "\"x\"", "{", ""}) {
    auto bad = parse_invocation(fixture.app, {"--input", "-"}, read_operation(), stdin_with(text));
    ASSERT_FALSE(bad) << text;
    EXPECT_EQ(bad.error().message(), "--input must contain a JSON object") << text;
  }
  // Beyond 16 MiB the input is refused for its size, never read cut: not
  // an object cut short, nor an object followed by bytes past the limit.
  const std::size_t limit = 16 * 1024 * 1024;
  std::string fits = "{\"a\":\"" + std::string(limit - 8, 'x') + "\"}";
  ASSERT_EQ(fits.size(), limit);
  EXPECT_TRUE(parse_invocation(fixture.app, {"--input=-"}, read_operation(), stdin_with(fits)));
  for (const std::string& big : {"{\"a\":\"" + std::string(limit, 'x') + "\"}", fits + "   trailing"}) {
    auto cut = parse_invocation(fixture.app, {"--input=-"}, read_operation(), stdin_with(big));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(),
              "--input - is larger than the 16 MiB (16777216 bytes) that standard input may hold");
  }
}

TEST(ParseInvocation, InputFilesHaveTheLimitOfStandardInput) {
  AppFixture fixture;
  testing::TempDir dir;
  const std::size_t limit = 16 * 1024 * 1024;
  const std::string fits = dir.file("fits.json");
  std::ofstream(fits) << "{\"a\":\"" << std::string(limit - 8, 'x') << "\"}";
  auto ok = parse_invocation(fixture.app, {"--input", fits}, read_operation());
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->body.find("a")->as_string().size(), limit - 8);

  const std::string over = dir.file("over.json");
  std::ofstream(over) << "{\"a\":\"" << std::string(limit - 8, 'x') << "\"} ";
  // A device without end is cut at the limit too, not read until memory runs out.
  for (const std::string& path : {over, std::string("/dev/zero")}) {
    auto refused = parse_invocation(fixture.app, {"--input", path}, read_operation());
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().message(),
              "--input " + path + " is larger than the 16 MiB (16777216 bytes) that an input file may hold");
  }
}

TEST(ParseInvocation, ProjectIsRequiredForScopedOperations) {
  AppFixture none("");
  auto inv = parse_invocation(none.app, {"--id", "t1", "--project", "   "}, write_operation());
  ASSERT_FALSE(inv);
  EXPECT_EQ(inv.error().message(), "project is required; pass --project or run `tarn projects use <slug>`");
  // The project error comes before validation.
  auto invalid = parse_invocation(none.app, {"--visibility", "public"}, write_operation());
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), "project is required; pass --project or run `tarn projects use <slug>`");
}

TEST(ParseInvocation, CatalogSchemaIsEnforcedForWrites) {
  auto op = catalog::Find("publishing publications create");
  ASSERT_TRUE(op);
  AppFixture fixture;
  auto missing = parse_invocation(fixture.app, {"--goal", "launch"}, *op);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "platform is required; inspect tarn schema for this operation");
  auto wrong = parse_invocation(fixture.app, {"--platform", "myspace"}, *op);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "platform must be [x tiktok instagram]");
  auto unknown = parse_invocation(fixture.app, {"--platform", "x", "--set", "surprise=1"}, *op);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown input field surprise");
  auto ok = parse_invocation(fixture.app, {"--platform", "x", "--add-store-link", "true"}, *op);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(json::encode(ok->body), R"({"add_store_link":true,"platform":"x"})");
  EXPECT_EQ(ok->query.at("product").front(), "saved-game");
}

}  // namespace
}  // namespace tarn::runner
