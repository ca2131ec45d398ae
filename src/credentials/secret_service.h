// The freedesktop.org Secret Service over the D-Bus session bus.
#pragma once

#include <atomic>
#include <chrono>

#include "credentials/keyring.h"
#include "util/context.h"
#include "util/environment.h"

namespace tarn::credentials {

// Machines without a desktop session must fall back to the credentials file
// at once, so everything but an unlock prompt has a short limit. A prompt
// waits for the user, as long as the run lasts.
struct SecretServiceTiming {
  // Connecting and authenticating to the bus; sd-bus call timeouts do not
  // cover this phase, and a socket that never answers would block ~90 s.
  std::chrono::milliseconds connect{400};
  // Each method call (the service may be stopped or hung).
  std::chrono::milliseconds call{500};
  // False for runs that nobody watches (the agent protocol server): a
  // locked keyring then fails at once, and the store falls back to the
  // credentials file, instead of waiting on an unlock dialog.
  bool prompts = true;
};

class SecretServiceKeyring final : public Keyring {
 public:
  // `ctx` is the run's context: an interrupt ends a wait on a prompt. The
  // session bus is the one `env` names (DBUS_SESSION_BUS_ADDRESS, else
  // the socket in XDG_RUNTIME_DIR).
  SecretServiceKeyring(ContextPtr ctx, const Environment& env, SecretServiceTiming timing = {})
      : ctx_(std::move(ctx)), env_(env), timing_(timing) {}

  Result<std::string> get(const std::string& service, const std::string& account) override;
  Error set(const std::string& service, const std::string& account, const std::string& secret) override;
  Error remove(const std::string& service, const std::string& account) override;
  // After one call or connection has timed out, every later call of this
  // keyring fails at once: a hung service or bus would cost its time limit
  // again and again. Only a service call that timed out makes the keyring
  // unresponsive (it is there and may hold secrets).
  bool unresponsive() const override { return unresponsive_; }

 private:
  void note_timeouts(bool call, bool connect);
  Error not_asked_again() const;

  ContextPtr ctx_;
  const Environment& env_;
  SecretServiceTiming timing_;
  // Read and set by concurrent calls of one agent server.
  std::atomic<bool> unavailable_{false};
  std::atomic<bool> unresponsive_{false};
};

}  // namespace tarn::credentials
