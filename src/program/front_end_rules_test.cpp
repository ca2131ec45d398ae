// The entry's rules: command labels, exit statuses and the error envelope.
#include <gtest/gtest.h>

#include "program/command_label.h"
#include "program/exit_status.h"
#include "program/builtin_commands.h"

namespace tarn::program {
namespace {

// Operation names packed as the build packs the catalog's.
struct PackedNames {
  // All ids, commands and aliases concatenated; each PackedText is an offset and a length into
  // this text.
  std::string text;
  std::vector<catalog::PackedOperationName> names;
  std::vector<PackedText> aliases;

  // Appends a piece and returns where it lies: on empty text, add("refresh") gives offset 0,
  // length 7.
  PackedText add(std::string_view piece) {
    PackedText at{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(piece.size())};
    text += piece;
    return at;
  }
  // Records the id, the command, the index of the first alias and the alias count, then appends
  // the aliases; it returns itself so calls chain.
  PackedNames& name(std::string_view id, std::string_view command, std::vector<std::string_view> alias_list = {}) {
    names.push_back({add(id), add(command), static_cast<std::uint32_t>(aliases.size()),
                     static_cast<std::uint32_t>(alias_list.size())});
    for (std::string_view alias : alias_list) aliases.push_back(add(alias));
    return *this;
  }
  catalog::NameTable table() const { return {text, names, aliases}; }
};

// Cases: the catalog's three-word "wishlists series get" outranks shorter built-ins; the built-in
// "auth login" beats the catalog's equal-length phrase; a leading option, a dotted id used as a
// word, or no words give "unknown".
TEST(CommandLabel, LongestMatchWinsBuiltInsFirst) {
  PackedNames packed;
  packed.name("wishlists.series.get", "wishlists series get")
      .name("refresh", "refresh create", {"refresh"})
      .name("auth.login.shadow", "auth login");
  const catalog::NameTable table = packed.table();
  const catalog::OperationNames catalog(table);
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"auth", "login", "--no-open"}, "auth.login"},
      {{"wishlists", "series", "get", "--days", "7"}, "wishlists.series.get"},
      {{"wishlists", "history", "--days", "7"}, "wishlists.history"},
      {{"wishlists", "summary"}, "wishlists.summary"},
      {{"refresh"}, "refresh"},
      {{"completion", "bash"}, "completion"},
      {{"timeline", "--days", "3"}, "timeline"},
      {{"--project", "x", "wishlists", "history"}, "unknown"},
      {{"wishlists.series.get"}, "unknown"},
      {{}, "unknown"},
      {{"watch", "attention"}, "watch.attention"},
  };
  for (const auto& [words, label] : cases) EXPECT_EQ(command_label(words, builtin_commands(), catalog), label) << words.size();
}

TEST(BuiltinCommands, ListingHasItsFixedShape) {
  auto rows = cli::listed_commands(builtin_commands());
  // Expects exactly 28 listed rows, from diagnostics.get first to completion last.
  ASSERT_EQ(rows.size(), 28u);
  EXPECT_EQ(rows.front()->id, "diagnostics.get");
  EXPECT_EQ(rows.back()->id, "completion");
  for (const auto* row : rows) {
    // Every listed id must be its command phrase with spaces turned into dots.
    EXPECT_EQ(row->id, [&] {
      std::string id(row->command);
      for (char& c : id) c = c == ' ' ? '.' : c;
      return id;
    }());
  }
}

TEST(ExitStatus, HttpStatusDecidesBeforeCode) {
  struct Case {
    int status;
    const char* code;
    int exit;
  };
  // 404 with invalid_input gives 5, so the status wins; 302 is not mapped, so not_found decides
  // and gives 5; with status 0 the code alone decides.
  const Case cases[] = {
      {400, "api_error", 2}, {422, "x", 2},          {401, "x", 3},          {403, "x", 4},
      {404, "invalid_input", 5}, {409, "x", 6},      {412, "x", 6},          {429, "x", 7},
      {500, "x", 1},         {503, "unavailable", 1}, {302, "not_found", 5},  {0, "invalid_input", 2},
      {0, "unauthenticated", 3}, {0, "forbidden", 4}, {0, "conflict", 6},    {0, "rate_limited", 7},
      {0, "command_failed", 1}, {0, "outcome_unknown", 1},
  };
  for (const auto& c : cases) {
    CommandError e(c.code, "", CommandErrorExtras().with_http_status(c.status));
    EXPECT_EQ(exit_status(e), c.exit) << c.status << " " << c.code;
  }
}

TEST(ErrorEnvelope, FieldsInOrderWithOmissionsAndHtmlEscaping) {
  CommandError full("not_found", "no <project> & more",
                    CommandErrorExtras().with_http_status(404).with_request_id("req-1").with_retryable(false).with_details(json::Object{{"z", 1}, {"a", 2}}));
  EXPECT_EQ(error_envelope(full),
            "{\"contract\":\"tarn.commands.v1\",\"error\":{\"code\":\"not_found\",\"message\":\"no \\u003cproject\\u003e "
            "\\u0026 more\",\"http_status\":404,\"request_id\":\"req-1\",\"retryable\":false,\"details\":{\"a\":2,"
            "\"z\":1}}}\n");

  // Wrapping with context must keep the reported code and message reachable.
  Error wrapped = to_error(full).wrap("while fetching");
  CommandError found = reported_error(wrapped);
  EXPECT_EQ(found.code, "not_found");
  EXPECT_EQ(found.message, "no <project> & more");

  // A plain error reports as command_failed with retryable false, and http_status and request_id
  // are omitted.
  CommandError plain = reported_error(Error::plain("boom"));
  EXPECT_EQ(error_envelope(plain),
            "{\"contract\":\"tarn.commands.v1\",\"error\":{\"code\":\"command_failed\",\"message\":\"boom\","
            "\"retryable\":false}}\n");
}

}  // namespace
}  // namespace tarn::program
