// The fixed tables that steer how routes become operations. They are
// constants: nothing here changes while the program runs.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tarn::catalog {

// Why a route is not offered as an operation, or "" when it is.
std::string_view Exclusion(std::string_view path);

// Method lists that replace a route's own (the document's is wrong or
// empty for these), or nothing.
std::optional<std::span<const std::string_view>> method_override(std::string_view path);

// Fixed command words of a route, or nothing when they follow from its path.
std::optional<std::string_view> named_route(std::string_view path);

// Last command words that already name the action.
bool is_action_verb(std::string_view word);
// "get", "create", "set", "update", "delete", or "" for other methods.
std::string_view method_verb(std::string_view method);
// Last words ending in "s" that still read as one thing ("settings").
bool is_singular_noun(std::string_view word);
// "read" for GET, else "write"; "external" for writes that reach outside
// the service (providers, billing, generation) and for a few routes always.
std::string_view effect_for(std::string_view path, std::string_view method);
// Whether the route works without a selected project.
bool is_unscoped(std::string_view path);
// Whether a call accepts an Idempotency-Key (never for GET).
bool is_idempotent(std::string_view path, std::string_view method);
// Verbs before a final "create" that make the "create" redundant.
bool is_folding_verb(std::string_view word);

// Operations on the routes of path families (catalog keys ending in "/").
struct ExtraOperation {
  std::string_view path;      // route path with placeholders
  std::string_view key;       // catalog entry that supplies query, body, form, source
  std::string_view command;   // command words
  std::string_view method;
};
std::span<const ExtraOperation> extra_operations();

// Each becomes its own POST on /api/content/topics with the body default "action".
inline constexpr std::string_view kContentTopicsPath = "/api/content/topics";
std::span<const std::string_view> content_topic_actions();

}  // namespace tarn::catalog
