/*
 * Checks the compiled operation catalog against a testdata list of ids and against worked examples
 * of path, method, command, effect and scoping. Also covers the routes each operation comes from,
 * content-topic actions, extra operations, folding of create into an action verb with aliases, and
 * copy semantics of All(). Find's matching of words, ids and aliases is tested, along with
 * find_in's tie rules. build() is run on small documents, and to_json and summary_json are checked
 * for field order.
 */
#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json/encode.h"

namespace tarn::catalog {
namespace {

// Skips empty lines, so a trailing newline adds no id. A file that cannot be opened yields an
// empty list, which the size assertion below then reports.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// On a miss, records a failure and returns a static default Operation. Callers keep comparing
// fields against empty values instead of dereferencing end().
const Operation& by_id(const std::vector<Operation>& ops, std::string_view id) {
  static const Operation kMissing;
  auto it = std::find_if(ops.begin(), ops.end(), [&](const Operation& op) { return op.id == id; });
  EXPECT_NE(it, ops.end()) << "no operation " << id;
  return it != ops.end() ? *it : kMissing;
}

// Keeps the order of `ops`. Since All() is sorted by id, the result is sorted as the expected
// lists are.
std::vector<std::string> ids_for_path(const std::vector<Operation>& ops, std::string_view path) {
  std::vector<std::string> ids;
  for (const Operation& op : ops) {
    if (op.path == path) ids.push_back(op.id);
  }
  return ids;
}

TEST(Catalog, DerivesExactlyTheKnownIdentifiersInOrder) {
  std::vector<std::string> expected = read_lines(TARN_CATALOG_TESTDATA "/operation_ids.txt");
  // The fixed count catches a truncated or wrongly located testdata file before the comparisons
  // below.
  ASSERT_EQ(expected.size(), 382u);
  std::vector<std::string> actual;
  for (const Operation& op : All()) actual.push_back(op.id);

  // The set comparisons name each missing or unexpected id one by one; the vector comparison after
  // them then checks order and duplicates.
  std::set<std::string> want(expected.begin(), expected.end());
  std::set<std::string> got(actual.begin(), actual.end());
  for (const std::string& id : want) EXPECT_TRUE(got.contains(id)) << "missing " << id;
  for (const std::string& id : got) EXPECT_TRUE(want.contains(id)) << "unexpected " << id;
  EXPECT_EQ(actual, expected);  // same order: sorted by id, no duplicates
  EXPECT_EQ(actual.front(), "account.avatar.create");
  EXPECT_EQ(actual.back(), "youtube.settings.get");
}

TEST(Catalog, IdentifiersAreDottedCommandsWithoutBlanks) {
  for (const Operation& op : All()) {
    EXPECT_EQ(op.id.find(' '), std::string::npos) << op.id;
    std::string dotted = op.command;
    std::replace(dotted.begin(), dotted.end(), ' ', '.');
    // The id must equal the command with every blank turned into a dot, and the command must carry
    // no path placeholder braces.
    EXPECT_EQ(op.id, dotted);
    EXPECT_EQ(op.command.find_first_of("{}"), std::string::npos) << op.command;
    EXPECT_TRUE(op.effect == "read" || op.effect == "write" || op.effect == "external") << op.id;
  }
}

// `project` is compared with Operation::project and `idempotent` with Operation::idempotency.
struct WorkedExample {
  const char* path;
  const char* method;
  const char* id;
  const char* command;
  const char* effect;
  bool project;
  bool idempotent;
};

TEST(Catalog, WorkedExamples) {
  // These expectations show the path words being renamed (project-settings, steam-page, ai/chat,
  // org). Methods become verbs (POST create, GET get or list, PUT set, PATCH update, DELETE
  // delete), and a trailing remove route becomes delete. Routes that start outside work are marked
  // external.
  const WorkedExample cases[] = {
      {"/api/account/avatar", "POST", "account.avatar.create", "account avatar create", "write", false, false},
      {"/api/wishlists", "GET", "wishlists.list", "wishlists list", "read", true, false},
      {"/api/project-settings", "GET", "projects.settings.get", "projects settings get", "read", true, false},
      {"/api/reddit/managed/ads/schedule", "PUT", "reddit.managed.ads.schedule.set",
       "reddit managed ads schedule set", "write", true, false},
      {"/api/socials/ingest/delete", "POST", "socials.ingest.delete", "socials ingest delete", "external", true,
       false},
      {"/api/refresh", "POST", "refresh", "refresh", "external", true, false},
      {"/api/steam-page/overview", "GET", "steam.store.overview.get", "steam store overview get", "read", true,
       false},
      {"/api/ai/chat/threads", "POST", "chat.threads.create", "chat threads create", "write", true, false},
      {"/api/org/invite", "POST", "organizations.invite.create", "organizations invite create", "external", false,
       false},
      {"/api/publishing/publications", "GET", "publishing.publications.get", "publishing publications get", "read",
       true, false},
      {"/api/publishing/publications", "PATCH", "publishing.publications.update",
       "publishing publications update", "write", true, true},
      {"/api/timeline/events/remove", "POST", "timeline.events.delete", "timeline events delete", "write", true,
       true},
      {"/api/dashboard/views/{id}", "DELETE", "dashboard.views.delete", "dashboard views delete", "write", true,
       true},
      // Effects and scoping that hinge on one table entry.
      {"/api/radar/search", "POST", "radar.search.create", "radar search create", "external", true, false},
      {"/api/radar/search/status", "GET", "radar.search.status.get", "radar search status get", "read", true,
       false},
      {"/api/integrations/collection/resume", "POST", "integrations.collection.resume",
       "integrations collection resume", "external", true, false},
      {"/api/org/member-role", "POST", "organizations.member-role.create", "organizations member-role create",
       "write", false, false},
      {"/api/orgs", "POST", "organizations.create", "organizations create", "write", false, false},
      {"/api/publishing/publications/schedule", "POST", "publishing.publications.schedule",
       "publishing publications schedule", "external", true, true},
      {"/api/project-share-invites/{token}/accept", "POST", "organizations.invitations.accept",
       "organizations invitations accept", "write", false, false},
  };
  std::vector<Operation> ops = All();
  for (const WorkedExample& c : cases) {
    // Labels every failure inside this iteration with the operation id.
    SCOPED_TRACE(c.id);
    const Operation& op = by_id(ops, c.id);
    EXPECT_EQ(op.path, c.path);
    EXPECT_EQ(op.method, c.method);
    EXPECT_EQ(op.command, c.command);
    EXPECT_EQ(op.effect, c.effect);
    EXPECT_EQ(op.project, c.project);
    EXPECT_EQ(op.idempotency, c.idempotent);
  }
}

struct PathCase {
  const char* path;
  std::vector<std::string> ids;  // every operation on the path, sorted
};

TEST(Catalog, OperationsPerRoute) {
  const PathCase cases[] = {
      // Empty method list means GET; in the override table the override wins.
      {"/api/wishlists", {"wishlists.list"}},
      {"/api/refresh", {"refresh"}},
      // The catalog lists GET and POST; the override makes GET and PUT.
      {"/api/discord/settings", {"discord.settings.get", "discord.settings.set"}},
      // HEAD yields nothing: the route's only other method is POST.
      {"/api/ai/chat/threads", {"chat.threads.create"}},
      // Plural last words list; the singular nouns get.
      {"/api/traffic/visits", {"traffic.visits.list"}},
      {"/api/reviews/graphs", {"reviews.graphs.get"}},
      {"/api/billing/status", {"billing.status.get"}},
      // A named route ending in an action verb with one method keeps its words;
      // a derived one with several methods still gets the verb.
      {"/api/publishing/library/attach", {"publishing.library.attach"}},
      {"/api/reddit/managed/ads/schedule",
       {"reddit.managed.ads.schedule.create", "reddit.managed.ads.schedule.get", "reddit.managed.ads.schedule.set"}},
      {"/api/content/topics",
       {"content.topics.analyse", "content.topics.assign", "content.topics.create", "content.topics.list",
        "content.topics.merge", "content.topics.save"}},
      {"/api/dashboard/views/{id}",
       {"dashboard.views.delete", "dashboard.views.get", "dashboard.views.update"}},
      // Excluded routes and path families yield no operation of their own.
      {"/api/marketing-events/add", {}},
      {"/api/discord/auth/callback", {}},
      {"/api/content/assets/", {}},
      {"/api/cli/v1/usage", {}},
  };
  // Compares whole id lists, so an extra operation on a path fails as much as a missing one.
  std::vector<Operation> ops = All();
  for (const PathCase& c : cases) {
    EXPECT_EQ(ids_for_path(ops, c.path), c.ids) << c.path;
  }
}

TEST(Catalog, SettingsPathNamedByTableGetsVerbWhenRouteHasSeveralMethods) {
  std::vector<Operation> ops = All();
  // The same path yields both get and update, so the table's name for the route still takes a verb
  // here.
  EXPECT_EQ(by_id(ops, "projects.settings.get").path, "/api/project-settings");
  EXPECT_EQ(by_id(ops, "projects.settings.update").path, "/api/project-settings");
}

TEST(Catalog, ContentTopicActionsShareTheCreateRoute) {
  std::vector<Operation> ops = All();
  for (const char* action : {"analyse", "save", "merge", "assign"}) {
    const Operation& op = by_id(ops, std::string("content.topics.") + action);
    EXPECT_EQ(op.method, "POST");
    EXPECT_EQ(op.path, "/api/content/topics");
    // Topic actions are derived from the POST route and then given new commands and ids. The
    // description stays that of the route's create operation.
    EXPECT_EQ(op.description, "content topics create (write)");
    // Each action is told apart only by the "action" member of its body defaults.
    EXPECT_EQ(json::compact(op.defaults), std::string(R"({"action":")") + action + "\"}");
    EXPECT_EQ(op.effect, std::string(action) == "analyse" ? "external" : "write") << action;
  }
  const Operation& create = by_id(ops, "content.topics.create");
  // The plain create operation on the same route gets no defaults and stays a write.
  EXPECT_TRUE(create.defaults.empty());
  EXPECT_EQ(create.effect, "write");
}

TEST(Catalog, ExtraOperationsKeepTheDescriptionOfTheirRoute) {
  std::vector<Operation> ops = All();
  // Extra operations replace only command and id, so the description is still the one derived from
  // their route.
  EXPECT_EQ(by_id(ops, "attention.consume").description, "ui attention {id} consume create (write)");
  // content.assets.download lives on the preview route, with a path unlike its command words.
  EXPECT_EQ(by_id(ops, "content.assets.download").path, "/api/content/assets/{id}/preview");
  EXPECT_EQ(by_id(ops, "projects.delete").project, true);
  EXPECT_EQ(by_id(ops, "content.uploads.file").form, (std::vector<std::string>{"file", "offset", "total_size"}));
}

TEST(Catalog, CreateFoldingKeepsTheFormerIdAsAlias) {
  std::vector<Operation> ops = All();
  const Operation& revoke = by_id(ops, "organizations.project-share-invites.revoke");
  EXPECT_EQ(revoke.command, "organizations project-share-invites revoke");
  EXPECT_EQ(revoke.description, "organizations project-share-invites revoke (write)");
  // Folding drops the trailing create, and the id it had before folding stays reachable as an
  // alias.
  EXPECT_EQ(revoke.aliases, std::vector<std::string>{"organizations.project-share-invites.revoke.create"});

  const Operation& refresh = by_id(ops, "refresh");
  EXPECT_EQ(refresh.aliases, std::vector<std::string>{"refresh.create"});
  EXPECT_EQ(refresh.description, "refresh (external)");

  // "remove" is no folding verb; unfolded operations have no aliases.
  const Operation& remove = by_id(ops, "organizations.project-share.remove.create");
  EXPECT_TRUE(remove.aliases.empty());
  EXPECT_EQ(remove.description, "organizations project share remove create (write)");

  // No alias may equal any id or repeat across operations, so every alias names exactly one
  // operation.
  std::set<std::string> ids;
  for (const Operation& op : ops) ids.insert(op.id);
  std::set<std::string> aliases;
  for (const Operation& op : ops) {
    for (const std::string& alias : op.aliases) {
      EXPECT_FALSE(ids.contains(alias)) << alias;
      EXPECT_TRUE(aliases.insert(alias).second) << alias;
    }
  }
}

TEST(Catalog, EachCallReturnsTheCallersOwnCopy) {
  std::vector<Operation> first = All();
  first.front().id = "changed";
  // Changes the copy's ids and input schemas; the second call must still return the untouched
  // records.
  for (Operation& op : first) op.input.set("type", "array");
  std::vector<Operation> second = All();
  EXPECT_EQ(second.front().id, "account.avatar.create");
  // dashboard.views.create is chosen because its unchanged input type is "object".
  EXPECT_EQ(json::compact(*by_id(second, "dashboard.views.create").input.find("type")), "\"object\"");
}

struct FindCase {
  const char* text;
  const char* id;  // nullptr: not found
};

TEST(Find, WordsIdsAndAliases) {
  const FindCase cases[] = {
      {"wishlists series get", "wishlists.series.get"},
      {"wishlists.series.get", "wishlists.series.get"},
      {"wishlists.series get", "wishlists.series.get"},
      {"  wishlists series get  ", "wishlists.series.get"},
      {"\twishlists series get\n", "wishlists.series.get"},
      {"\u00a0wishlists series get\u3000", "wishlists.series.get"},
      {"refresh", "refresh"},
      {"refresh create", "refresh"},
      {"refresh.create", "refresh"},
      {"organizations project-share-invites revoke create", "organizations.project-share-invites.revoke"},
      {"Wishlists series get", nullptr},
      {"wishlists series", nullptr},
      {"wishlists  series get", nullptr},
      {"wishlists\tseries get", nullptr},
      {"reddit_csv refresh", nullptr},
      {"wishlists history", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const FindCase& c : cases) {
    std::optional<Operation> found = Find(c.text);
    if (c.id == nullptr) {
      // The streamed message, and with it found->id, is only evaluated when the expectation fails,
      // which is when found holds a value.
      EXPECT_FALSE(found.has_value()) << '"' << c.text << "\" found " << found->id;
    } else {
      ASSERT_TRUE(found.has_value()) << '"' << c.text << '"';
      EXPECT_EQ(found->id, c.id) << '"' << c.text << '"';
    }
  }
}

TEST(Find, EarliestOperationWinsAndIdBeatsAlias) {
  Operation a;
  a.id = "a.x";
  a.aliases = {"b"};
  Operation b;
  b.id = "b";
  // The list is sorted by id, as find_in needs. Here a's alias "b" wins over b's own id because a
  // comes first.
  std::vector<Operation> ops = {a, b};
  EXPECT_EQ(find_in(ops, "b")->id, "a.x");
  Operation c;
  c.id = "c";
  c.aliases = {"a.x"};
  ops = {a, c};
  // "a x" becomes "a.x" and matches a by its id, although c, later in the list, has that string as
  // an alias.
  EXPECT_EQ(find_in(ops, "a x")->id, "a.x");
}

TEST(Build, MissingFamilyEntriesStillYieldTheirOperations) {
  // Only one route; every extra operation and topic action falls back to an
  // empty entry.
  auto built = build(R"({"/api/wishlists": {"methods": [], "query": ["start_date"], "handler": "h", "source": "s"}})");
  ASSERT_TRUE(built) << built.error().message();
  // One operation for the route, the 21 extra operations and the 4 content-topic actions.
  EXPECT_EQ(built->size(), 1u + 21u + 4u);
  const Operation& get = by_id(*built, "dashboard.views.get");
  // With no entry, an extra operation gets no query parameters, no source and the bare object
  // input schema.
  EXPECT_TRUE(get.query.empty());
  EXPECT_TRUE(get.source.empty());
  EXPECT_EQ(json::compact(json::Value(get.input)), R"({"additionalProperties":true,"properties":{},"type":"object"})");
  const Operation& list = by_id(*built, "wishlists.list");
  // An empty method list becomes GET, which derives wishlists.list and keeps the entry's query and
  // source.
  EXPECT_EQ(list.query, std::vector<std::string>{"start_date"});
  EXPECT_EQ(list.source, "s");
}

TEST(Build, UnparsableDocumentIsAnError) {
  // Covers malformed JSON, a top-level array instead of an object, and a methods value that is not
  // an array.
  EXPECT_FALSE(build("{"));
  EXPECT_FALSE(build("[]"));
  EXPECT_FALSE(build(R"({"/api/x": {"methods": "GET"}})"));
}

TEST(Operation, FullRecordKeepsFieldOrderAndLeavesOutEmptyOptionals) {
  std::vector<Operation> ops = All();
  // Empty query_parameters is still written, while refresh has no form_fields or body_defaults and
  // neither appears.
  EXPECT_EQ(json::compact(by_id(ops, "refresh").to_json()),
            R"j({"id":"refresh","command":"refresh","description":"refresh (external)",)j"
            R"j("aliases":["refresh.create"],"method":"POST","path":"/api/refresh","project_scoped":true,)j"
            R"j("effect":"external","query_parameters":[],)j"
            R"j("input_schema":{"additionalProperties":true,"properties":{},"type":"object"},)j"
            R"j("source":"cmd/server/refresh.go","idempotency_supported":false,)j"
            R"j("validation":"Request field types are discovered from server source; required fields and )j"
            R"j(state-dependent constraints are validated by the server."})j");

  json::Value avatar = by_id(ops, "account.avatar.create").to_json();
  std::vector<std::string> keys;
  // The avatar record has form fields but no aliases or body defaults, so only form_fields appears
  // among the optional keys.
  for (const json::Member& m : avatar.as_object()) keys.emplace_back(m.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "command", "description", "method", "path", "project_scoped",
                                            "effect", "query_parameters", "input_schema", "form_fields", "source",
                                            "idempotency_supported", "validation"}));
  EXPECT_EQ(json::compact(*avatar.find("form_fields")), R"(["file"])");

  json::Value save = by_id(ops, "content.topics.save").to_json();
  EXPECT_EQ(json::compact(*save.find("body_defaults")), R"({"action":"save"})");
}

TEST(Operation, SummaryHasFiveSortedKeys) {
  // The summary keys come out in alphabetical order, unlike the full record's fixed field order.
  EXPECT_EQ(json::compact(Find("publishing.publications.update")->summary_json()),
            R"({"command":"publishing publications update","effect":"write","id":"publishing.publications.update",)"
            R"("idempotency_supported":true,"project_scoped":true})");
}

}  // namespace
}  // namespace tarn::catalog
