// The cross-process lock of one host's session, held while a process
// refreshes or switches the session so that a refresh token is spent once.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "util/clock.h"
#include "util/context.h"
#include "util/environment.h"
#include "util/error.h"

namespace tarn::credentials {

// Releases on destruction, or earlier through release(); exactly once.
class SessionLock {
 public:
  SessionLock() = default;
  explicit SessionLock(std::function<void()> release) : release_(std::move(release)) {}
  SessionLock(SessionLock&& other) noexcept : release_(std::move(other.release_)) { other.release_ = nullptr; }
  SessionLock& operator=(SessionLock&& other) noexcept;
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
  ~SessionLock() { release(); }

  bool held() const { return static_cast<bool>(release_); }
  void release();

 private:
  std::function<void()> release_;
};

struct LockTiming {
  std::chrono::milliseconds limit{35000};
  std::chrono::milliseconds tick{100};
};

// `session-<16 hex digits>.lock`: the first 8 bytes of the SHA-256 of the
// host exactly as the run spells it. The caller has asked for libcrypto
// (util/crypto_library.h).
std::string lock_file_name(const std::string& host);

// Takes the lock file of `host` in the configuration directory, waiting for
// another holder up to the limit, or until `ctx` ends. The file says when
// it was taken by `clock`; the limit is measured on the monotonic clock of
// `ctx`, which no change of the wall clock shortens.
Result<SessionLock> lock_credentials(const ContextPtr& ctx, const Environment& env, const Clock& clock,
                                     const std::string& host, LockTiming timing = {});

}  // namespace tarn::credentials
