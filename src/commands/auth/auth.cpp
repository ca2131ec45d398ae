/*
 * Implements the four `tarn auth` commands over the shared API client and credential store. Login
 * runs the device authorization grant: it posts for a device code, prints the checked verification
 * address and code, and may open a browser. It then polls the token endpoint on the App's clock
 * until tokens arrive, the code expires or the context ends. Status prints the service's context
 * document, and refresh forces a new token and then shows status. Logout revokes the session at
 * the service unless --local-only is set, then deletes the local credentials. parse_auth picks the
 * verb, and run_auth dispatches through each command's declaration.
 */
#include "commands/auth/auth.h"

#include <chrono>

#include "client/api_client.h"
#include "config/local_config.h"
#include "json/fields.h"
#include "json/indent_raw.h"
#include "json/parse.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/url.h"
#include "util/utf8.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

using DeadlineClock = Context::Clock;
using std::chrono::seconds;

// The grant type sent with every poll; it is form-encoded into the request body.
constexpr const char* kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";
constexpr const char* kExpired = "authorization expired; run `tarn auth login` again";
// Used when the service gives no positive interval.
constexpr seconds kDefaultInterval{5};
// Lifetime in seconds, used when the service gives no positive expires_in.
constexpr long long kDefaultLifetime = 300;
// Added to the wait after each slow_down and each retryable failure. It is never taken back, so
// the waits only grow.
constexpr seconds kIntervalStep{5};

// The device authorization answer.
struct DeviceAuthorization {
  std::string device_code;
  std::string user_code;
  std::string verification_uri;
  std::string verification_uri_complete;
  // Seconds. It is zero when absent, and login then replaces it with the default lifetime.
  long long expires_in = 0;
  long long interval = 0;
  std::string error;
  std::string error_description;
};

// Every field is optional: a missing field stays empty or zero, and any error from read_string or
// read_integer ends the decode. Error answers share this shape, so login decodes the body before
// looking at the status.
Result<DeviceAuthorization> decode_device_authorization(std::string_view body) {
  TRY_ASSIGN(auto value, json::parse(body));
  const char* type = "deviceAuthorization";
  if (auto err = json::expect_object(value, type)) return err;
  DeviceAuthorization out;
  // Reached only when expect_object raised no error. A value that is not an object then decodes to
  // the empty record.
  if (!value.is_object()) return out;
  // Each pair binds a JSON key to the member it fills, so one loop reads all six string fields.
  for (auto [key, field] : {std::pair{"device_code", &out.device_code}, std::pair{"user_code", &out.user_code},
                            std::pair{"verification_uri", &out.verification_uri},
                            std::pair{"verification_uri_complete", &out.verification_uri_complete},
                            std::pair{"error", &out.error}, std::pair{"error_description", &out.error_description}}) {
    if (auto err = json::read_string(value, key, type, *field)) return err;
  }
  if (auto err = json::read_integer(value, "expires_in", type, out.expires_in)) return err;
  if (auto err = json::read_integer(value, "interval", type, out.interval)) return err;
  return out;
}

// A verification page must be a plain https address of some host.
bool verification_url_ok(const std::string& text) {
  // Opaque URLs are refused, and both host and hostname must be non-empty.
  auto url = parse_url(text);
  return url && url->scheme == "https" && !url->opaque && !url->host.empty() && !url->hostname().empty() &&
         !url->has_user;
}

// The user code is shown on the terminal as it came: it must hold nothing
// that a terminal would act on.
bool printable(std::string_view text) {
  // Walks the text one UTF-8 sequence at a time. A byte that can't be decoded (n is 0) or any
  // non-printable rune fails the check, such as the escape that starts a terminal sequence. The
  // empty string passes, but login rejects an empty code on its own.
  while (!text.empty()) {
    char32_t rune = 0;
    std::size_t n = utf8::decode(text, rune);
    if (n == 0 || !is_printable(rune)) return false;
    text.remove_prefix(n);
  }
  return true;
}

cli::CommandResult run_auth_login(cli::App& app, const ContextPtr& ctx, const AuthOptions& options) {
  client::ApiClient& client = *app.client;
  // An environment token would override the saved login, so sign-in is refused before any request
  // is sent.
  if (!client.env_token().empty()) return Error::plain("unset TARN_TOKEN before logging in");
  TRY_ASSIGN(auto config, client.public_config(ctx));

  // The device request's response is capped at one MiB.
  auto response = client.post_form(ctx, config.device_authorization_endpoint,
                                   {{"client_id", config.workos_client_id}}, client::kMiB);
  if (!response) return response.error();
  // Decoded before the status check so that an error answer's description can go into the message.
  // A body that isn't JSON fails here even when the status is not 2xx.
  auto device = decode_device_authorization(response->body);
  if (!device) return device.error().wrap("decode device authorization");
  if (!response->head.ok()) {
    // The message uses the description if present, then the error code, then the status line. For
    // example, an empty object with status 429 gives "429 Too Many Requests". The chosen text is
    // trimmed, so " bad client " becomes "bad client".
    std::string reason = first_non_empty({device->error_description, device->error, response->head.status_line()});
    return Error::plain("device authorization failed: " + reason);
  }
  // Defaults are filled in before validation, so a zero or negative interval or lifetime never
  // reaches the polling loop.
  if (device->interval < 1) device->interval = kDefaultInterval.count();
  if (device->expires_in < 1) device->expires_in = kDefaultLifetime;
  // The user code must be printable because it is echoed to the terminal as it came.
  if (device->device_code.empty() || device->user_code.empty() || !printable(device->user_code)) {
    return Error::plain("incomplete device authorization response");
  }
  // The complete address, which carries the code, is preferred over the bare one.
  std::string verification_url = first_non_empty({device->verification_uri_complete, device->verification_uri});
  if (!verification_url_ok(verification_url)) return Error::plain("invalid device verification URL");

  // Written now, not returned: the person needs them while the poll waits.
  if (auto err = app.out.write("Open " + verification_url + "\nConfirm code: " + device->user_code + "\n")) return err;
  if (!options.no_open) {
    // A missing opener counts as a failure to open. In either case the failure is only reported on
    // the error output, and sign-in continues.
    Error err = app.opener != nullptr ? app.opener->open(verification_url) : Error::plain("no URL opener");
    if (err) {
      (void)app.err.write("Could not open a browser automatically: " + err.message() + "\n");
    }
  }

  // The deadline is fixed from the device code's lifetime at this moment. polling is a child
  // context bounded by that deadline, so a sleep or request that runs past it fails with
  // DeadlineExceeded.
  const auto deadline = DeadlineClock::now() + seconds(device->expires_in);
  ContextPtr polling = Context::with_deadline(ctx, deadline);
  // The device code's own end is reported as such; an interrupt as itself.
  auto ended = [&](const Error& err) {
    // The parent context's own end takes precedence, so an interrupt is reported as the context's
    // error rather than as expiry.
    if (ctx->done()) return ctx->err();
    return err.is(ErrorKind::DeadlineExceeded) ? Error::plain(kExpired) : err;
  };
  seconds interval(device->interval);
  std::optional<client::TokenResponse> tokens;
  // The sleep sits at the top of the loop, so the first poll comes only after one full interval.
  while (DeadlineClock::now() < deadline) {
    if (auto err = app.clock.sleep_for(polling, interval)) return ended(err);
    client::TokenExchange exchange = client.exchange_token_once(
        polling, config.token_endpoint,
        {{"grant_type", kDeviceGrant}, {"device_code", device->device_code}, {"client_id", config.workos_client_id}});
    // No error means tokens arrived; the response is moved out before the loop is left.
    if (!exchange.error) {
      tokens = std::move(exchange.response);
      break;
    }
    // A transport failure has no response and so an empty code, which falls through to the
    // retryable check.
    const std::string code = exchange.response ? exchange.response->error : std::string();
    if (code == "authorization_pending") continue;
    // slow_down raises the interval for every later wait, so an interval of 5 seconds becomes 10
    // and then 15.
    if (code == "slow_down") {
      interval += kIntervalStep;
      continue;
    }
    if (code == "access_denied") return Error::plain("authorization was denied");
    if (code == "expired_token") return Error::plain(kExpired);
    // Unknown codes and non-retryable failures end the login with the exchange's error. Retryable
    // failures back off the same way slow_down does.
    if (!exchange.retryable) return exchange.error;
    interval += kIntervalStep;
  }
  // The loop can also end without tokens when the deadline passes between polls; that is reported
  // as expiry unless the parent context ended.
  if (!tokens) return ctx->done() ? ctx->err() : Error::plain(kExpired);

  // Tokens are saved before the access check, so a failed check leaves the session in place.
  // location names where the store put them.
  TRY_ASSIGN(auto location, app.store->save(app.host, {tokens->access_token, tokens->refresh_token}));
  // Clears the host's project, so a new sign-in starts with none selected. The emptied entry is
  // then written with the local config.
  app.config.set_project(app.host, "");
  if (auto err = config::save_local_config(app.env, app.config)) return err;
  // Uses polling, which still carries the device-code deadline.
  auto check = client.request_json(polling, "GET", "/api/cli/v1/context");
  // Only the error is wrapped; the credentials stay saved.
  if (!check) return check.error().wrap("signed in, but Tarn access is not ready");
  return cli::CommandOutput::of_text("Authenticated with Tarn. Credentials saved in " + location + ".\n");
}

cli::CommandResult run_auth_status(cli::App& app, const ContextPtr& ctx, const AuthOptions&) {
  // request_json returns the raw body, which is re-indented rather than re-encoded. Numbers, key
  // order and escapes come out unchanged.
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", "/api/cli/v1/context"));
  // The service's document as received; only the layout is ours.
  return cli::CommandOutput::of_json_text(json::indent_raw(body));
}

cli::CommandResult run_auth_refresh(cli::App& app, const ContextPtr& ctx, const AuthOptions& options) {
  // Refused because only a saved session has a refresh token to exchange.
  if (!app.client->env_token().empty()) {
    return Error::plain("TARN_TOKEN cannot be refreshed; unset it to use the saved login");
  }
  // true forces the refresh. The returned token itself is not used; the status request that
  // follows sends the new one.
  TRY_ASSIGN(auto token, app.client->access_token(ctx, true));
  return run_auth_status(app, ctx, options);
}

cli::CommandResult run_auth_logout(cli::App& app, const ContextPtr& ctx, const AuthOptions& options) {
  if (!app.client->env_token().empty()) {
    return Error::plain("unset TARN_TOKEN before logout; remove it from your environment to stop using that token");
  }
  // Remote revocation comes first. If it fails, the local credentials are kept and the error says
  // how to remove them anyway.
  if (!options.local_only) {
    auto revoked = app.client->request_json(ctx, "POST", "/api/cli/v1/logout");
    if (!revoked) {
      return revoked.error().wrap(
          "remote logout failed; credentials were kept (use --local-only to remove them anyway)");
    }
  }
  // Reached without any request when --local-only is set.
  if (auto err = app.store->remove(app.host)) return err;
  return cli::CommandOutput::of_text("Logged out of Tarn.\n");
}

// Words after the options are ignored by every auth command that has a
// flag set.
template <class Options>
Result<Options> parse_auth_flags(const cli::CommandDeclaration<Options>& command,
                                 const std::vector<std::string>& words, Writer& err) {
  // Leftover words are collected here and then dropped, which is why `login --no-open extra`
  // parses.
  std::vector<std::string> ignored;
  return cli::parse_options(command.options, command.phrase, words, err, &ignored);
}

Result<AuthOptions> parse_auth_login(const std::vector<std::string>& words, Writer& err) {
  auto options = parse_auth_flags(auth_login_command(), words, err);
  // The action is set after parsing because it is not a flag; parsing only fills the switches.
  if (options) options->action = AuthOptions::Action::Login;
  return options;
}

Result<AuthOptions> parse_auth_status(const std::vector<std::string>& words, Writer& err) {
  auto options = parse_auth_flags(auth_status_command(), words, err);
  if (options) options->action = AuthOptions::Action::Status;
  return options;
}

// No flag set: any word, --help included, is refused with the usage.
Result<AuthOptions> parse_auth_refresh(const std::vector<std::string>& words, Writer&) {
  if (!words.empty()) return Error::plain("usage: tarn auth refresh");
  AuthOptions options;
  options.action = AuthOptions::Action::Refresh;
  return options;
}

Result<AuthOptions> parse_auth_logout(const std::vector<std::string>& words, Writer& err) {
  auto options = parse_auth_flags(auth_logout_command(), words, err);
  if (options) options->action = AuthOptions::Action::Logout;
  return options;
}

// A declared parse: the parser's messages go to the App's error output.
template <Result<AuthOptions> (*Parse)(const std::vector<std::string>&, Writer&)>
Result<AuthOptions> parse_auth_words(cli::App& app, const std::vector<std::string>& words) {
  // Adapts a parser that takes words and a writer to the App-taking signature a declaration
  // expects.
  return Parse(words, app.err);
}

}  // namespace

const cli::CommandDeclaration<AuthOptions>& auth_login_command() {
  // Built once on first use. The lambda gives the option parser a reference to the field that the
  // switch sets.
  static const cli::CommandDeclaration<AuthOptions> command{
      "auth login",
      {{{"no-open", cli::OptionType::Switch, "Do not open the verification URL in a browser"},
        [](AuthOptions& o) -> bool& { return o.no_open; }}},
      parse_auth_words<parse_auth_login>,
      run_auth_login,
      cli::CommandFacts{.listed = {{8, "auth.login", "auth login", "identity",
        "tarn auth login [--host URL]",
        "Browser-approved device login; credentials stay in the local secure store"}},
       .help = {{cli::HelpSection::Account, 4, R"(auth login [--host {default_host}])"}}}};
  return command;
}

const cli::CommandDeclaration<AuthOptions>& auth_status_command() {
  static const cli::CommandDeclaration<AuthOptions> command{"auth status", {}, parse_auth_words<parse_auth_status>,
                                                           run_auth_status,
      cli::CommandFacts{.listed = {{9, "auth.status", "auth status", "read",
        "tarn auth status",
        "Inspect the authenticated user and organization"}},
       .help = {{cli::HelpSection::Account, 5, R"(auth status)"}}}};
  return command;
}

const cli::CommandDeclaration<AuthOptions>& auth_refresh_command() {
  static const cli::CommandDeclaration<AuthOptions> command{"auth refresh", {}, parse_auth_words<parse_auth_refresh>,
                                                           run_auth_refresh,
      cli::CommandFacts{.listed = {{10, "auth.refresh", "auth refresh", "identity",
        "tarn auth refresh",
        "Rotate the saved session"}},
       .help = {{cli::HelpSection::Account, 6, R"(auth refresh)"}}}};
  return command;
}

const cli::CommandDeclaration<AuthOptions>& auth_logout_command() {
  static const cli::CommandDeclaration<AuthOptions> command{
      "auth logout",
      {{{"local-only", cli::OptionType::Switch, "Remove local credentials without revoking the WorkOS session"},
        [](AuthOptions& o) -> bool& { return o.local_only; }}},
      parse_auth_words<parse_auth_logout>,
      run_auth_logout,
      cli::CommandFacts{.listed = {{11, "auth.logout", "auth logout", "identity",
        "tarn auth logout",
        "Revoke and remove the saved session"}},
       .help = {{cli::HelpSection::Account, 7, R"(auth logout)"}}}};
  return command;
}

Result<AuthOptions> parse_auth(const std::vector<std::string>& words, Writer& err) {
  // An empty word list gets the usage.
  if (words.empty()) return Error::plain("usage: tarn auth login|status|refresh|logout");
  const std::string& verb = words[0];
  // Copies the words after the verb, so each subparser sees only those.
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  if (verb == "login") return parse_auth_login(rest, err);
  if (verb == "status") return parse_auth_status(rest, err);
  if (verb == "refresh") return parse_auth_refresh(rest, err);
  if (verb == "logout") return parse_auth_logout(rest, err);
  // quote escapes control bytes, so l\x01gin appears as "l\x01gin" in the message.
  return Error::plain("unknown auth command " + quote(verb));
}

namespace {

// Status is also the fallback after the switch, so every enum value maps to a declaration.
const cli::CommandDeclaration<AuthOptions>& auth_command(AuthOptions::Action action) {
  switch (action) {
    case AuthOptions::Action::Login: return auth_login_command();
    case AuthOptions::Action::Refresh: return auth_refresh_command();
    case AuthOptions::Action::Logout: return auth_logout_command();
    case AuthOptions::Action::Status: break;
  }
  return auth_status_command();
}

}  // namespace

Error run_auth(cli::App& app, const ContextPtr& ctx, const AuthOptions& options) {
  // The declaration's runner returns an output value, and writing it is the last step. Login's
  // earlier lines therefore appear before its closing line.
  TRY_ASSIGN(auto output, auth_command(options.action).run(app, ctx, options));
  return cli::write_output(app.out, output);
}

Error auth_other(cli::App&, const ContextPtr&, const std::vector<std::string>& words) {
  // Gives the same messages as parse_auth does for an empty list and for an unknown verb.
  if (words.empty()) return Error::plain("usage: tarn auth login|status|refresh|logout");
  return Error::plain("unknown auth command " + quote(words[0]));
}

}  // namespace tarn::commands
