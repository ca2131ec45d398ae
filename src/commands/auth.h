// `tarn auth login|status|refresh|logout`: browser sign-in through the
// device authorization grant, the session's status, a forced refresh and
// sign-out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "util/url_opener.h"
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

// Sign-in opens the browser through the App's URL opener and waits between
// polls on the App's clock.
Error run_auth(cli::App& app, const ContextPtr& ctx, const AuthOptions& options);

// Parse, then run.
Error run_auth(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
