// Asking the person behind the client to confirm a write before it is
// performed. A client of the handshake revisions is asked with an
// elicitation/create request while the call waits; a client of the
// stateless revision gets an input-required answer and calls again with
// the person's answer and the request state it was given.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "json/value.h"
#include "util/clock.h"
#include "util/error.h"

namespace tarn::mcp {

enum class Consent {
  Unavailable,  // the client cannot ask its user: the server's flags alone decide
  Given,        // the person accepted
  Refused,      // the person declined or cancelled, or the question went unanswered
  Asking,       // the question went out as the call's answer (stateless revision)
};

struct Confirmation {
  Consent consent = Consent::Unavailable;
  // For Asking: the call's result for now (an input-required result); for
  // Refused: why, as a text.
  json::Value answer;
};

// Asks the person to confirm what `message` describes.
using ConfirmFn = std::function<Confirmation(const std::string& message)>;

// The key of the one question in an input-required result.
inline constexpr std::string_view kConfirmationKey = "confirm";

// ElicitRequest params: a form with no fields, whose acceptance is the consent.
json::Value confirmation_request(const std::string& message);

// An ElicitResult read as consent: "accept" gives it; "decline", "cancel"
// and anything malformed refuse it.
Consent consent_of(const json::Value& elicit_result);

// Request states of the stateless revision's confirmations. Each is an
// unguessable single-use token bound to one call (its tool and arguments)
// that lapses after a while, so a state cannot be replayed, forged, or moved
// to another call.
class PendingConfirmations {
 public:
  static constexpr std::chrono::minutes kLifetime{10};

  explicit PendingConfirmations(const Clock& clock) : clock_(clock) {}

  std::string issue(const std::string& call_digest);
  // Consumes `token`; true when it was issued for `call_digest` and is still valid.
  bool redeem(const std::string& token, const std::string& call_digest);

 private:
  struct Entry {
    std::string call_digest;
    std::chrono::system_clock::time_point expires;
  };
  const Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// What a confirmation is bound to: the tool and its arguments. Fails when
// libcrypto, which digests them, cannot be loaded.
Result<std::string> call_digest(const std::string& tool, const json::Object& arguments);

}  // namespace tarn::mcp
