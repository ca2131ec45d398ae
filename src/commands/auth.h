// `tarn auth login|status|refresh|logout`: browser sign-in through the
// device authorization grant, the session's status, a forced refresh and
// sign-out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "commands/url_opener.h"
#include "util/context.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::commands {

struct AuthOptions {
  enum class Action { Login, Status, Refresh, Logout };
  Action action = Action::Status;
  bool no_open = false;     // login: don't start the browser
  bool local_only = false;  // logout: don't revoke the session at the service
};

// Parses the words after `auth`; flag errors and usage go to `err`.
Result<AuthOptions> parse_auth(const std::vector<std::string>& words, Writer& err);

// What sign-in does to the world besides HTTP: the browser, and the waits
// between polls (which end early, with the context's error, when `ctx` does).
struct AuthEffects {
  UrlOpener* opener = nullptr;
  std::function<Error(const ContextPtr& ctx, std::chrono::seconds wait)> wait;
};

// The real browser and the real clock.
AuthEffects desktop_auth_effects(UrlOpener& opener);

Error run_auth(cli::App& app, const ContextPtr& ctx, const AuthOptions& options, const AuthEffects& effects);

// The dispatcher's entry: parse, then run with the desktop's URL opener.
Error run_auth(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
