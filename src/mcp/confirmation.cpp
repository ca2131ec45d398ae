#include "mcp/confirmation.h"

#include "json/encode.h"
#include "util/crypto_library.h"
#include "util/random.h"
#include "util/sha256.h"
#include "util/try.h"

namespace tarn::mcp {

json::Value confirmation_request(const std::string& message) {
  return json::Object::record(
      {{"mode", "form"},
       {"message", message},
       {"requestedSchema", json::Object::record({{"type", "object"}, {"properties", json::Object()}})}});
}

Consent consent_of(const json::Value& elicit_result) {
  const json::Value* action = elicit_result.is_object() ? elicit_result.find("action") : nullptr;
  return action != nullptr && action->is_string() && action->as_string() == "accept" ? Consent::Given
                                                                                      : Consent::Refused;
}

std::string PendingConfirmations::issue(const std::string& call_digest) {
  std::string token = random_hex(16);
  const auto now = clock_.now();
  std::lock_guard<std::mutex> lock(mutex_);
  // Lapsed states go as new ones come, so the ledger stays small.
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = it->second.expires <= now ? entries_.erase(it) : std::next(it);
  }
  entries_[token] = Entry{call_digest, now + kLifetime};
  return token;
}

bool PendingConfirmations::redeem(const std::string& token, const std::string& call_digest) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(token);
  if (found == entries_.end()) return false;
  Entry entry = found->second;
  entries_.erase(found);
  return entry.call_digest == call_digest && clock_.now() < entry.expires;
}

Result<std::string> call_digest(const std::string& tool, const json::Object& arguments) {
  TRY(require_libcrypto());
  return sha256_hex(tool + "\n" + json::encode(arguments));
}

}  // namespace tarn::mcp
