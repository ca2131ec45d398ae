/*
 * Holds the constant tables that steer how routes become operations and the small functions that
 * query them: exclusion reasons, method overrides, fixed command words, verb and noun word sets,
 * effect, scope and idempotency classification, extra operations on path families, and topic
 * actions. contains and lookup scan a table linearly and match whole strings only; effect_for,
 * is_unscoped and is_idempotent add substring or prefix matching. Every table is a constexpr
 * std::array with its size written in its type, so adding an entry needs the count raised too, or
 * the build fails with too many initializers.
 */
#include "catalog/rules.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarn::catalog {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Linear search with exact equality, so "/api/cli/v1/usage/extra" does not match
// "/api/cli/v1/usage".
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view word) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

// Returns the value of the first pair whose key equals `key` exactly; with duplicate keys the
// earlier entry wins.
template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<Pair, N>& table, std::string_view key) {
  for (const auto& [k, v] : table) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// Routes served by built-in commands, or not meant for customers at all.
constexpr std::array<Pair, 23> kExcluded{{
    {"/api/cli/v1/agent-context", "Dedicated agent context"},
    {"/api/cli/v1/usage", "Dedicated usage reporting"},
    {"/api/visuals", "Dedicated visual discovery"},
    {"/api/visuals/render", "Dedicated browser export client"},
    {"/api/steam/session", "Operator-only shared Steam session leases and cookies"},
    {"/api/steam/cookies/import", "Operator-only shared Steam authentication import"},
    {"/api/workos/webhook", "Provider webhook"},
    {"/api/billing/stripe/webhook", "Provider webhook"},
    {"/api/slack/events", "Provider webhook"},
    {"/api/content/library/telemetry", "Browser telemetry"},
    {"/api/admin/jobs", "Operator-only diagnostics"},
    {"/api/debug/incrementality-sources", "Operator-only diagnostics"},
    {"/api/reviews/translate/retranslate-broken", "Operator repair"},
    {"/api/content/assets/public/", "Signed media delivery"},
    {"/api/no-data-image", "UI placeholder image"},
    {"/api/cli/config", "Dedicated auth client"},
    {"/api/cli/v1/context", "Dedicated context client"},
    {"/api/cli/v1/logout", "Dedicated auth client"},
    {"/api/cli/v1/capabilities", "Dedicated capability discovery"},
    {"/api/cli/v1/organizations", "Dedicated organization discovery"},
    {"/api/org/switch", "Dedicated organization token exchange"},
    {"/api/notifications/stream", "Dedicated stream client"},
    {"/api/ui-attention/stream", "Dedicated stream client"},
}};

// The two methods /api/discord/settings receives in place of its own list.
constexpr std::array<std::string_view, 2> kGetPut{"GET", "PUT"};
// The single method list every path in kPostOverrides receives.
constexpr std::array<std::string_view, 1> kPostOnly{"POST"};

// Routes whose handlers the route extractor reads wrongly.
constexpr std::array<std::string_view, 13> kPostOverrides{
    "/api/discord/tracking-links",          "/api/discord/auth/start",
    "/api/discord/disconnect",              "/api/discord/refresh",
    "/api/reddit-csv/refresh",              "/api/refresh",
    "/api/publishing/publications/publish", "/api/publishing/publications/retry",
    "/api/socials/youtube",                 "/api/socials/reddit",
    "/api/socials/instagram",               "/api/socials/tiktok",
    "/api/socials/steam-news",
};

// Exact paths only: "/api/timeline/events" and "/api/timeline/events/add" are separate entries,
// and any path not listed yields nothing from named_route.
constexpr std::array<Pair, 40> kNamedRoutes{{
    {"/api/projects/create", "projects create"},
    {"/api/products", "projects catalog"},
    {"/api/me", "account get"},
    {"/api/orgs", "organizations create"},
    {"/api/org", "organizations settings"},
    {"/api/project-settings", "projects settings"},
    {"/api/project-settings/steam-live-at", "projects live"},
    {"/api/logo", "projects logo"},
    {"/api/impact/wishlist-overview", "wishlists overview"},
    {"/api/impact/wishlist-timeline-data", "wishlists series"},
    {"/api/impact/wishlist-utm", "wishlists attribution"},
    {"/api/impact/sales-overview", "sales overview"},
    {"/api/impact/sales-timeline-data", "sales series"},
    {"/api/impact/sales-utm", "sales attribution"},
    {"/api/impact/social-views-overview", "socials overview"},
    {"/api/timeline/events/add", "timeline events create"},
    {"/api/timeline/events/update", "timeline events update"},
    {"/api/timeline/events/remove", "timeline events delete"},
    {"/api/timeline/events", "timeline events list"},
    {"/api/timeline/events/annotations", "timeline events annotate"},
    {"/api/timeline/events/preview-url", "timeline events preview"},
    {"/api/catalog/entities", "catalog entities list"},
    {"/api/catalog/entity", "catalog entities get"},
    {"/api/catalog/lineage", "catalog lineage"},
    {"/api/catalog/metric-by-ui-key", "catalog resolve"},
    {"/api/publishing/drafts", "publishing drafts list"},
    {"/api/publishing/accounts", "publishing accounts list"},
    {"/api/publishing/calendar", "publishing calendar"},
    {"/api/publishing/publications/schedule", "publishing publications schedule"},
    {"/api/publishing/publications/unschedule", "publishing publications unschedule"},
    {"/api/publishing/publications/publish", "publishing publications publish"},
    {"/api/publishing/publications/retry", "publishing publications retry"},
    {"/api/publishing/channel-versions", "publishing channels update"},
    {"/api/publishing/media", "publishing media upload"},
    {"/api/publishing/library/attach", "publishing library attach"},
    {"/api/content/assets", "content assets"},
    {"/api/content/upload-batches", "content uploads"},
    {"/api/socials/events-page", "socials posts list"},
    {"/api/steam/store-page/versions", "steam store versions list"},
    {"/api/steam/store-page/version", "steam store versions get"},
}};

constexpr std::array<std::string_view, 14> kActionVerbs{
    "create", "update",     "delete",  "list",  "get",    "schedule", "unschedule",
    "publish", "retry",     "upload",  "attach", "annotate", "preview", "resolve",
};

// Methods not listed here, such as HEAD, yield "" from method_verb.
constexpr std::array<Pair, 5> kMethodVerbs{{
    {"GET", "get"}, {"POST", "create"}, {"PUT", "set"}, {"PATCH", "update"}, {"DELETE", "delete"},
}};

constexpr std::array<std::string_view, 7> kSingularNouns{
    "settings", "status", "progress", "series", "graphs", "diagnostics", "readiness",
};

// Substrings matched anywhere in a path: "/search" matches both "/api/radar/search" and
// "/api/radar/search/status", and "/billing/" with its trailing slash does not match
// "/api/billing" itself.
constexpr std::array<std::string_view, 17> kExternalMarkers{
    "/publications/schedule", "/vision",   "/translate",       "/sentiment",
    "/publications/publish",  "/retry",    "/billing/",        "/provision",
    "/delivery/apply",        "/audience/apply", "/invite",    "/brief/test",
    "/generate",              "/refresh",  "/fetch",           "/ingest",
    "/search",
};
// External whatever the method: resuming collection calls the providers.
constexpr std::string_view kAlwaysExternal = "/api/integrations/collection/resume";

// Plain starts_with prefixes, not path segments: "/api/me" also matches "/api/meta" and "/api/org"
// also matches "/api/orgs"; "/api/projects/{id}" matches none of them.
constexpr std::array<std::string_view, 8> kUnscopedPrefixes{
    "/api/account", "/api/org",    "/api/me",       "/api/billing", "/api/project-share-invites",
    "/api/projects/create", "/api/products", "/api/catalog",
};

// Matched exactly; deeper paths under the dashboard views route are covered by kIdempotentFamily.
constexpr std::array<std::string_view, 11> kIdempotentRoutes{
    "/api/dashboard/views",
    "/api/timeline/events/add",
    "/api/timeline/events/remove",
    "/api/timeline/events/update",
    "/api/publishing/publications",
    "/api/publishing/channel-versions",
    "/api/timeline/events/annotations",
    "/api/publishing/publications/retry",
    "/api/publishing/publications/publish",
    "/api/publishing/publications/schedule",
    "/api/publishing/publications/unschedule",
};
// The trailing slash keeps "/api/dashboard/view-order" out, while
// "/api/dashboard/views/{id}/duplicate" matches.
constexpr std::string_view kIdempotentFamily = "/api/dashboard/views/";

// Several entries share a path and differ only by method, e.g. the dashboard view {id} route with
// GET, PATCH and DELETE; entries of one family share the same catalog key.
constexpr std::array<ExtraOperation, 21> kExtraOperations{{
    {"/api/content/assets/{id}", "/api/content/assets/", "content assets get", "GET"},
    {"/api/content/assets/{id}", "/api/content/assets/", "content assets archive", "DELETE"},
    {"/api/content/assets/{id}/preview", "/api/content/assets/", "content assets download", "GET"},
    {"/api/content/assets/{id}/family/separate", "/api/content/assets/", "content families separate", "POST"},
    {"/api/content/placements/{id}", "/api/content/placements/", "content placements get", "GET"},
    {"/api/content/upload-batches/{batch}/files/{file}", "/api/content/upload-batches/", "content uploads file",
     "POST"},
    {"/api/content/upload-batches/{batch}/files/{file}/progress", "/api/content/upload-batches/",
     "content uploads progress", "PATCH"},
    {"/api/dashboard/views/{id}", "/api/dashboard/views/", "dashboard views get", "GET"},
    {"/api/dashboard/views/{id}", "/api/dashboard/views/", "dashboard views update", "PATCH"},
    {"/api/dashboard/views/{id}", "/api/dashboard/views/", "dashboard views delete", "DELETE"},
    {"/api/dashboard/views/{id}/duplicate", "/api/dashboard/views/", "dashboard views duplicate", "POST"},
    {"/api/dashboard/views/{id}/export", "/api/dashboard/views/", "dashboard views export", "GET"},
    {"/api/ai/chat/threads/{id}", "/api/ai/chat/threads/", "chat threads get", "GET"},
    {"/api/ai/chat/threads/{id}", "/api/ai/chat/threads/", "chat threads update", "PATCH"},
    {"/api/ai/chat/threads/{id}/messages", "/api/ai/chat/threads/", "chat messages create", "POST"},
    {"/api/notifications/{id}/read", "/api/notifications/", "notifications read", "POST"},
    {"/api/notifications/read-all", "/api/notifications/", "notifications read-all", "POST"},
    {"/api/notifications/read-target", "/api/notifications/", "notifications read-target", "POST"},
    {"/api/ui-attention/{id}/consume", "/api/ui-attention/", "attention consume", "POST"},
    {"/api/projects/{id}", "/api/projects/", "projects delete", "DELETE"},
    {"/api/project-share-invites/{token}/accept", "/api/project-share-invites/", "organizations invitations accept",
     "POST"},
}};

// The same four words as the action enum refine sets on the topics route.
constexpr std::array<std::string_view, 4> kContentTopicActions{"analyse", "save", "merge", "assign"};

constexpr std::array<std::string_view, 28> kFoldingVerbs{
    "save",    "stop",    "test",     "merge",    "reset",    "start",     "apply",
    "clear",   "fetch",   "import",   "resend",   "resume",   "revoke",    "cancel",
    "export",  "accept",  "assign",   "dismiss",  "refresh",  "reorder",   "analyse",
    "connect", "activate", "generate", "transfer", "provision", "deactivate", "disconnect",
};

}  // namespace

// The exact table is tried first, then the patterns in order, so
// "/api/marketing-events/x/callback" gets the OAuth reason; an empty result, e.g. for "", means
// the route is offered.
std::string_view Exclusion(std::string_view path) {
  if (auto reason = lookup(kExcluded, path)) return *reason;
  // A substring test, so "/api/slack/oauth/callback-v2" matches as well.
  if (path.find("/callback") != std::string_view::npos) return "Provider OAuth callback";
  if (path.find("/assets/public/tiktok") != std::string_view::npos) return "Provider domain verification";
  if (path.starts_with("/api/marketing-events")) return "Alias of timeline events";
  return {};
}

std::optional<std::span<const std::string_view>> method_override(std::string_view path) {
  // This path gets two methods, so it is checked before the POST-only list.
  if (path == "/api/discord/settings") return std::span<const std::string_view>(kGetPut);
  // The span views a namespace-scope constant, so it stays valid after the call returns.
  if (contains(kPostOverrides, path)) return std::span<const std::string_view>(kPostOnly);
  return std::nullopt;
}

std::optional<std::string_view> named_route(std::string_view path) { return lookup(kNamedRoutes, path); }

bool is_action_verb(std::string_view word) { return contains(kActionVerbs, word); }

// value_or("") turns an unlisted method into an empty word.
std::string_view method_verb(std::string_view method) { return lookup(kMethodVerbs, method).value_or(""); }

bool is_singular_noun(std::string_view word) { return contains(kSingularNouns, word); }

// The resume route is tested before the GET check, so even a GET on it is "external"; any other
// GET is "read" even when its path holds a marker, e.g. GET "/api/radar/search/status".
std::string_view effect_for(std::string_view path, std::string_view method) {
  if (path == kAlwaysExternal) return "external";
  if (method == "GET") return "read";
  bool external = std::any_of(kExternalMarkers.begin(), kExternalMarkers.end(),
                              [&](std::string_view marker) { return path.find(marker) != std::string_view::npos; });
  return external ? "external" : "write";
}

bool is_unscoped(std::string_view path) {
  return std::any_of(kUnscopedPrefixes.begin(), kUnscopedPrefixes.end(),
                     [&](std::string_view prefix) { return path.starts_with(prefix); });
}

bool is_idempotent(std::string_view path, std::string_view method) {
  if (method == "GET") return false;
  // Exact route or family prefix: POST "/api/dashboard/views" matches the list, POST
  // "/api/dashboard/views/{id}/duplicate" the prefix.
  return contains(kIdempotentRoutes, path) || path.starts_with(kIdempotentFamily);
}

bool is_folding_verb(std::string_view word) { return contains(kFoldingVerbs, word); }

std::span<const ExtraOperation> extra_operations() { return kExtraOperations; }

std::span<const std::string_view> content_topic_actions() { return kContentTopicActions; }

}  // namespace tarn::catalog
