#include "mcp/guards.h"

namespace tarn::mcp {

std::optional<Refusal> check_call(const ServerOptions& options, const catalog::Operation& operation,
                                  const CallRequest& request) {
  // A dry run sends nothing, whatever the operation.
  if (request.dry_run || operation.effect == "read") return std::nullopt;
  const std::string subject = "operation " + operation.id + " has the effect \"" + operation.effect + "\"";
  if (!options.allow_writes) {
    std::string flags = operation.effect == "external" ? "--allow-writes --allow-external" : "--allow-writes";
    return Refusal{subject + "; this server is read-only: restart tarn mcp with " + flags +
                       " to allow it, or pass dry_run to preview the request",
                   "--allow-writes"};
  }
  if (operation.effect == "external" && !options.allow_external) {
    return Refusal{subject + " (it publishes or sends beyond the account): restart tarn mcp with --allow-external to "
                       "allow it, or pass dry_run to preview the request",
                   "--allow-external"};
  }
  if (operation.idempotency && request.idempotency_key.empty()) {
    return Refusal{"operation " + operation.id +
                       " supports idempotency: pass idempotency_key (a fresh unique text per intended write, reused "
                       "unchanged for a retry) so that a retry cannot repeat the write",
                   "idempotency_key"};
  }
  return std::nullopt;
}

json::Value effect_annotations(const std::string& effect, bool idempotency_supported) {
  const bool read = effect == "read";
  return json::Object{
      {"readOnlyHint", read},
      {"destructiveHint", !read},
      {"idempotentHint", read || idempotency_supported},
      {"openWorldHint", effect == "external"},
  };
}

}  // namespace tarn::mcp
