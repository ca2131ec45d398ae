/*
 * Reads a client's capabilities to decide whether it accepts form elicitation.
 */
#include "mcp/session.h"

namespace tarn::mcp {

bool elicits_by_form(const json::Value& capabilities) {
  const json::Value* elicitation = capabilities.is_object() ? capabilities.find("elicitation") : nullptr;
  if (elicitation == nullptr || !elicitation->is_object()) return false;
  const json::Object& modes = elicitation->as_object();
  // An empty elicitation object yields true; one naming only url yields false.
  return modes.contains("form") || !modes.contains("url");
}

}  // namespace tarn::mcp
