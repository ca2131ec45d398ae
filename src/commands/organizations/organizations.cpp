/*
 * Runs `tarn organizations list`, `current` and `use`. list and current print the server's JSON
 * re-indented but otherwise as received. use reads the organization list, decodes it with
 * decode_organizations, picks one with match_organization, and switch_session exchanges the saved
 * refresh token for a session in that organization. After the switch the selected project is
 * cleared and saved, then the session document is fetched to confirm the organization.
 * run_organizations maps the parsed action to one of three function-local static declarations and
 * writes their output.
 */
#include "commands/organizations/organizations.h"

#include "commands/shared/session_document.h"
#include "config/local_config.h"
#include "json/fields.h"
#include "json/fold_lookup.h"
#include "json/indent_raw.h"
#include "json/parse.h"
#include "util/case_fold.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

constexpr const char* kUseUsage = "usage: tarn organizations use <id-or-name>";

}  // namespace

// A missing or null list gives an empty result, not an error. A list of any other kind is refused
// with that kind named, and each item must pass expect_object before its four string fields are
// read.
Result<std::vector<CliOrganization>> decode_organizations(std::string_view body) {
  TRY_ASSIGN(auto parsed, json::parse(body));
  if (auto err = json::expect_object(parsed, "organizationsDocument")) return err;
  std::vector<CliOrganization> out;
  const json::Value* list = json::find_folded(parsed, "organizations");
  if (list == nullptr || list->is_null()) return out;
  if (!list->is_array()) {
    return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(*list)) +
                        " into organizationsDocument.organizations of type array");
  }
  for (const json::Value& item : list->as_array()) {
    if (auto err = json::expect_object(item, "cliOrganization")) return err;
    CliOrganization org;
    if (item.is_object()) {
      if (auto err = json::read_folded_string(item, "organization_id", "cliOrganization", org.id)) return err;
      if (auto err = json::read_folded_string(item, "name", "cliOrganization", org.name)) return err;
      if (auto err = json::read_folded_string(item, "workos_organization_id", "cliOrganization", org.workos_id)) {
        return err;
      }
      if (auto err = json::read_folded_string(item, "member_status", "cliOrganization", org.status)) return err;
    }
    out.push_back(std::move(org));
  }
  return out;
}

// Scans the whole list so that a second hit is found; ids are compared exactly, and names only
// ignoring case. With both "Mock Label" and "mock label" present, "Mock Label" is ambiguous, and
// "ORG_1" matches nothing. A match with an empty workos_id gets the same not-accessible text as no
// match at all.
Result<CliOrganization> match_organization(const std::vector<CliOrganization>& organizations,
                                           const std::string& name) {
  const CliOrganization* match = nullptr;
  for (const CliOrganization& org : organizations) {
    if (org.id == name || org.workos_id == name || text::equal_fold(org.name, name)) {
      if (match != nullptr) return Error::plain("organization name is ambiguous; use an ID");
      match = &org;
    }
  }
  if (match == nullptr || match->workos_id.empty()) {
    return Error::plain("organization is not accessible; run tarn organizations list");
  }
  return *match;
}

namespace {

// Moves the stored session to `target` with a refresh-token exchange, under
// the host's session lock so that no concurrent refresh spends the same
// refresh token.
Error switch_session(cli::App& app, const ContextPtr& ctx, const CliOrganization& target) {
  // A termination request cancels the run instead of ending it until the
  // new pair is saved, as in a token refresh.
  Context::TerminationShield shield = Context::shield_from_termination(ctx);
  // The lock lives until the function returns, so it covers the load, the exchange and the save of
  // the same refresh token.
  TRY_ASSIGN(auto lock, app.store->lock_session(ctx, app.host));
  TRY_ASSIGN(auto stored, app.store->load(app.host));
  // Only a refresh token with non-space characters can be exchanged; a blank one counts as
  // missing.
  if (trim(stored.refresh_token).empty()) {
    return Error::plain("organization switching requires a saved refresh session; run tarn auth login");
  }
  // The token endpoint and client id come from the server's public config, fetched again on every
  // switch.
  TRY_ASSIGN(auto config, app.client->public_config(ctx));
  // The organization_id sent is the identity provider id, not the tarn id: target org_2 sends
  // org_01LABEL.
  auto tokens = app.client->exchange_token_with_retry(ctx, config.token_endpoint,
                                                      {{"grant_type", "refresh_token"},
                                                       {"refresh_token", stored.refresh_token},
                                                       {"client_id", config.workos_client_id},
                                                       {"organization_id", target.workos_id}});
  if (!tokens) return tokens.error();
  // A response without a refresh token keeps the old one.
  credentials::Credentials renewed{tokens->access_token, tokens->refresh_token.empty() ? stored.refresh_token
                                                                                        : tokens->refresh_token};
  // Saved first: the provider has already spent the old refresh token.
  TRY_ASSIGN(auto saved, app.store->save(app.host, renewed));
  // After the save, a cancelled context still fails the command, though the new session is already
  // stored.
  return ctx->err();
}

Result<OrganizationsCommand> parse_organizations_list(cli::App&, const std::vector<std::string>&) {
  return OrganizationsCommand{OrganizationsCommand::Action::List, {}};
}

Result<OrganizationsCommand> parse_organizations_current(cli::App&, const std::vector<std::string>&) {
  return OrganizationsCommand{OrganizationsCommand::Action::Current, {}};
}

// Any other number of words is refused by the run, after the read.
Result<OrganizationsCommand> parse_organizations_use(cli::App&, const std::vector<std::string>& words) {
  if (words.size() != 1) return OrganizationsCommand{OrganizationsCommand::Action::Other, {}};
  return OrganizationsCommand{OrganizationsCommand::Action::Use, words[0]};
}

cli::CommandResult run_organizations_list(cli::App& app, const ContextPtr& ctx, const OrganizationsCommand&) {
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", "/api/cli/v1/organizations"));
  // The body is re-indented as text rather than decoded, so the server's key order is kept.
  return cli::CommandOutput::of_json_text(json::indent_raw(body));
}

cli::CommandResult run_organizations_current(cli::App& app, const ContextPtr& ctx, const OrganizationsCommand&) {
  TRY_ASSIGN(auto fetched, fetch_session_document(app, ctx));
  return cli::CommandOutput::of_json_text(json::indent_raw(fetched.raw));
}

cli::CommandResult run_organizations_use(cli::App& app, const ContextPtr& ctx, const OrganizationsCommand& command) {
  // The organizations are read before the words are judged, as they
  // always have been.
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", "/api/cli/v1/organizations"));
  // Other is refused only after the list request, so a usage error still costs one GET.
  if (command.action == OrganizationsCommand::Action::Other) return Error::plain(kUseUsage);

  // A token taken from TARN_TOKEN has no saved refresh session to exchange.
  if (!app.client->env_token().empty()) {
    return Error::plain("TARN_TOKEN cannot change organization; unset it and use a saved login session");
  }
  TRY_ASSIGN(auto organizations, decode_organizations(body));
  TRY_ASSIGN(auto target, match_organization(organizations, command.name));
  // From here on the stored session belongs to the target, so later failures leave the switch in
  // place.
  if (auto err = switch_session(app, ctx, target)) return err;

  // Projects belong to an organization: the old selection means nothing now.
  app.config.set_project(app.host, "");
  // Saved before the confirming read, so the cleared project stays cleared even if that read
  // reports another organization.
  if (auto err = config::save_local_config(app.env, app.config)) return err;

  TRY_ASSIGN(auto fetched, fetch_session_document(app, ctx));
  // Compares tarn ids, not identity provider ids. On a mismatch the new session and the cleared
  // project stay, and nothing is printed.
  if (fetched.context.organization_id != target.id) {
    return Error::plain("provider session did not resolve the requested organization; project preference was cleared");
  }
  return cli::CommandOutput::of_json_text(json::indent_raw(fetched.raw));
}

}  // namespace

const cli::CommandDeclaration<OrganizationsCommand>& organizations_list_command() {
  // Built once on first use; list takes no options and carries the one help line shared by all
  // three subcommands.
  static const cli::CommandDeclaration<OrganizationsCommand> command{"organizations list", {},
                                                                    parse_organizations_list, run_organizations_list,
      cli::CommandFacts{.listed = {{14, "organizations.list", "organizations list", "read",
        "tarn organizations list",
        "List organization memberships"}},
       .help = {{cli::HelpSection::Account, 10, R"(organizations list|current|use <id-or-name>)"}}}};
  return command;
}

const cli::CommandDeclaration<OrganizationsCommand>& organizations_current_command() {
  static const cli::CommandDeclaration<OrganizationsCommand> command{"organizations current", {},
                                                                    parse_organizations_current,
                                                                    run_organizations_current,
      cli::CommandFacts{.listed = {{15, "organizations.current", "organizations current", "read",
        "tarn organizations current",
        "Inspect the current organization"}}}};
  return command;
}

const cli::CommandDeclaration<OrganizationsCommand>& organizations_use_command() {
  // The single positional word fills name, the organization to switch to.
  static const cli::CommandDeclaration<OrganizationsCommand> command{
      "organizations use",
      {{{.name = "organization",
         .help = "Organization ID, identity provider ID or name (any letter case)",
         .positional = true,
         .required = true},
        [](OrganizationsCommand& o) -> std::string& { return o.name; }}},
      parse_organizations_use,
      run_organizations_use,
      cli::CommandFacts{.listed = {{16, "organizations.use", "organizations use", "identity",
        "tarn organizations use <id-or-name>",
        "Exchange the session for an accessible organization and clear selected project"}}}};
  return command;
}

// Takes the whole word list. Unlike parse_organizations_use, `use` here needs exactly two words.
// Words after list or current are ignored, and any other first word becomes Other, which is
// refused later with the usage of `use`.
Result<OrganizationsCommand> parse_organizations(const std::vector<std::string>& words) {
  if (words.empty()) return Error::plain("usage: tarn organizations list|current|use <id-or-name>");
  if (words[0] == "current") return OrganizationsCommand{OrganizationsCommand::Action::Current, {}};
  if (words[0] == "list") return OrganizationsCommand{OrganizationsCommand::Action::List, {}};
  if (words[0] == "use" && words.size() == 2) return OrganizationsCommand{OrganizationsCommand::Action::Use, words[1]};
  return OrganizationsCommand{OrganizationsCommand::Action::Other, {}};
}

Error run_organizations(cli::App& app, const ContextPtr& ctx, const OrganizationsCommand& command) {
  // Use is the default, so Other also goes through run_organizations_use and gets its usage error
  // there.
  const cli::CommandDeclaration<OrganizationsCommand>* declared = &organizations_use_command();
  if (command.action == OrganizationsCommand::Action::List) declared = &organizations_list_command();
  if (command.action == OrganizationsCommand::Action::Current) declared = &organizations_current_command();
  // A failed run returns before anything is written, so errors leave the output empty.
  TRY_ASSIGN(auto output, declared->run(app, ctx, command));
  return cli::write_output(app.out, output);
}

Error organizations_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) {
  return Error::plain("usage: tarn organizations list|current|use <id-or-name>");
}

}  // namespace tarn::commands
