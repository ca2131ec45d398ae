// `tarn organizations list|current|use`: the user's organizations, the
// session's current one, and switching the session to another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct CliOrganization {
  std::string id;         // organization_id
  std::string name;
  std::string workos_id;  // workos_organization_id; needed to switch
  std::string status;     // member_status
};

Result<std::vector<CliOrganization>> decode_organizations(std::string_view body);

// The one organization that `name` names: by either identifier exactly,
// or by name ignoring letter case. Refuses an ambiguous name and a match
// that has no identity provider identifier.
Result<CliOrganization> match_organization(const std::vector<CliOrganization>& organizations,
                                           const std::string& name);

// The options record of every organizations command.
struct OrganizationsCommand {
  // Other: `use` with other than one word after it; refused with the usage
  // of `use` once the organizations have been read.
  enum class Action { List, Current, Use, Other };
  Action action = Action::List;
  std::string name;  // use: the organization, by identifier or name
};

// `list` and `current` take nothing; `use` takes the organization as its
// one positional word.
const cli::CommandDeclaration<OrganizationsCommand>& organizations_list_command();
const cli::CommandDeclaration<OrganizationsCommand>& organizations_current_command();
const cli::CommandDeclaration<OrganizationsCommand>& organizations_use_command();

Result<OrganizationsCommand> parse_organizations(const std::vector<std::string>& words);

// Runs the command `command.action` names and writes its output.
Error run_organizations(cli::App& app, const ContextPtr& ctx, const OrganizationsCommand& command);
// "organizations" alone.
Error organizations_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
