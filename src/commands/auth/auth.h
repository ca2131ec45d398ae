// `tarn auth login|status|refresh|logout`: browser sign-in through the
// device authorization grant, the session's status, a forced refresh and
// sign-out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/url_opener.h"
#include "util/context.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::commands {

// The options record of every auth command; each command reads only its
// own fields.
struct AuthOptions {
  enum class Action { Login, Status, Refresh, Logout };  // the command the words name
  Action action = Action::Status;
  bool no_open = false;     // login: don't start the browser
  bool local_only = false;  // logout: don't revoke the session at the service
};

// Sign-in opens the browser through the App's URL opener and waits between
// polls on the App's clock. It writes the verification address and code
// to the output as soon as it has them, since the person must act on them
// while it waits; its value is the closing line.
const cli::CommandDeclaration<AuthOptions>& auth_login_command();
const cli::CommandDeclaration<AuthOptions>& auth_status_command();
const cli::CommandDeclaration<AuthOptions>& auth_refresh_command();
const cli::CommandDeclaration<AuthOptions>& auth_logout_command();

// Parses the words after `auth`; flag errors and usage go to `err`.
Result<AuthOptions> parse_auth(const std::vector<std::string>& words, Writer& err);

// Runs the command `options.action` names and writes its output.
Error run_auth(cli::App& app, const ContextPtr& ctx, const AuthOptions& options);

// "auth" with no word, or one that names none of its commands.
Error auth_other(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
