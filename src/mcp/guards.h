// What a catalog call must satisfy before it runs: the server's flags for
// writes and external effects, and an idempotency key where the operation
// takes one, so that a retried write cannot repeat itself.
#pragma once

#include <optional>
#include <string>

#include "catalog/operation.h"
#include "json/value.h"
#include "mcp/server_options.h"

namespace tarn::mcp {

struct CallRequest {
  bool dry_run = false;
  std::string idempotency_key;
};

struct Refusal {
  std::string message;  // names the flag or argument that would allow the call
  std::string needs;    // "--allow-writes", "--allow-external" or "idempotency_key"
};

std::optional<Refusal> check_call(const ServerOptions& options, const catalog::Operation& operation,
                                  const CallRequest& request);

// Tool annotations for an operation of this effect ("read", "write" or
// "external"): readOnlyHint, destructiveHint, idempotentHint, openWorldHint.
json::Value effect_annotations(const std::string& effect, bool idempotency_supported);

}  // namespace tarn::mcp
