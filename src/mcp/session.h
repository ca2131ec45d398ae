// What one client settled at its handshake: whether it has initialized, the
// revision agreed, whether it can ask its user for input (form
// elicitation) and whether it renders views (MCP Apps). The stdio
// transport has one; the HTTP transport one per Mcp-Session-Id, which it
// ends when the client deletes it, or when it idles or is the least
// recently used at the cap. Questions put to the person through a session
// are answered through it alone, and end with it.
#pragma once

#include <mutex>
#include <string>

#include "json/value.h"

namespace tarn::mcp {

class Session {
 public:
  void initialize(std::string revision, bool elicits, bool renders_views) {
    std::lock_guard<std::mutex> lock(mutex_);
    initialized_ = true;
    revision_ = std::move(revision);
    elicits_ = elicits;
    renders_views_ = renders_views;
  }
  bool initialized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
  }
  bool elicits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return elicits_;
  }
  bool renders_views() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return renders_views_;
  }
  // The client deleted the session, or the transport let it go.
  void end() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  bool ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }

 private:
  mutable std::mutex mutex_;
  bool initialized_ = false;
  std::string revision_;
  bool elicits_ = false;
  bool renders_views_ = false;
  bool ended_ = false;
};

// Whether client capabilities (as sent at the handshake or in a stateless
// request's _meta) let the server ask the user through a form: an
// "elicitation" object that names "form", or names no mode at all (the
// form mode was the only one at first).
bool elicits_by_form(const json::Value& capabilities);

}  // namespace tarn::mcp
