#include <chrono>

#include "client/api_client.h"
#include "json/fields.h"
#include "json/parse.h"
#include "util/base64.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::client {

bool access_token_valid_for(std::string_view token, std::chrono::seconds margin,
                            std::chrono::system_clock::time_point now) {
  std::vector<std::string> parts = split(trim(token), ".");
  if (parts.size() != 3) return false;
  auto payload = decode_base64url(parts[1]);
  if (!payload) return false;
  auto claims = json::parse(*payload);
  if (!claims || !claims->is_object()) return false;
  long long exp = 0;
  if (json::read_integer(*claims, "exp", "claims", exp) || exp == 0) return false;
  // Seconds since the epoch, compared without converting a huge claim into
  // the clock's finer units.
  long long limit = std::chrono::duration_cast<std::chrono::seconds>((now + margin).time_since_epoch()).count();
  return exp > limit;
}

Result<std::string> ApiClient::access_token(const ContextPtr& ctx, bool force) {
  if (store == nullptr) return Error::plain("not authenticated; run `tarn auth login`: no credential store");
  if (clock == nullptr) return Error::plain("the service client has no clock");
  auto stored = store->load(host);
  if (!stored) return stored.error().wrap("not authenticated; run `tarn auth login`");
  if (!force && access_token_valid_for(stored->access_token, kTokenValidityMargin, clock->now())) {
    return stored->access_token;
  }

  if (trim(stored->refresh_token).empty()) {
    if (!force && !trim(stored->access_token).empty()) return stored->access_token;
    return Error::plain("session cannot be refreshed; run `tarn auth login`");
  }

  // From here until the new pair is saved, a request to end the process
  // (a service manager's or an agent host's SIGTERM, a closed terminal's
  // SIGHUP) cancels the run like an interrupt rather than ending it
  // mid-exchange: the provider spends the old refresh token as soon as the
  // request reaches it, and only the saved answer keeps the session.
  Context::TerminationShield shield = Context::shield_from_termination(ctx);
  std::string refresh_token = stored->refresh_token;
  credentials::SessionLock lock;
  if (env_token().empty()) {
    TRY_ASSIGN(auto taken, store->lock_session(ctx, host));
    lock = std::move(taken);
  }
  if (lock.held()) {
    // Another process may have refreshed while this one waited: reuse its
    // pair rather than spend a refresh token that is no longer current.
    TRY_ASSIGN(auto again, store->load(host));
    if (again.access_token != stored->access_token &&
        access_token_valid_for(again.access_token, kTokenValidityMargin, clock->now())) {
      return again.access_token;
    }
    refresh_token = again.refresh_token;
    if (trim(refresh_token).empty()) return Error::plain("session cannot be refreshed; run `tarn auth login`");
  }

  TRY_ASSIGN(auto config, public_config(ctx));
  TRY_ASSIGN(auto tokens, exchange_token_with_retry(ctx, config.token_endpoint,
                                                     {{"grant_type", "refresh_token"},
                                                      {"refresh_token", refresh_token},
                                                      {"client_id", config.workos_client_id}}));
  credentials::Credentials renewed{tokens.access_token,
                                   trim(tokens.refresh_token).empty() ? refresh_token : tokens.refresh_token};
  // Saved before anything else: the provider has already spent the old
  // refresh token. An interrupt that came during the exchange counts only now.
  TRY(store->save(host, renewed));
  TRY(ctx->err());
  return renewed.access_token;
}

}  // namespace tarn::client
