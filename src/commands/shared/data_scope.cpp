#include "commands/shared/data_scope.h"

#include "cli/project_resolution.h"
#include "commands/shared/data_envelope.h"
#include "util/try.h"

namespace tarn::commands {

Result<Scope> resolve_scope(const cli::App& app, const std::string& project_flag, const RangeFlags* range) {
  TRY_ASSIGN(auto project, resolve_project(app, project_flag));
  Scope scope{std::move(project), {}};
  if (range != nullptr) {
    TRY_ASSIGN(auto dates, range->values(app.clock));
    scope.range = std::move(dates);
  }
  return scope;
}

QueryParams ranged_query(const Scope& scope) {
  return {{"product", scope.project}, {"start_date", scope.range.from}, {"end_date", scope.range.to}};
}

cli::CommandResult get_envelope(cli::App& app, const ContextPtr& ctx, std::string_view label, const Scope& scope,
                                const std::string& route, const QueryParams& query) {
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", route + "?" + encode_query(query)));
  return data_envelope_output(app, {std::string(label), scope.project, scope.range.from, scope.range.to,
                                    std::move(body)});
}

std::vector<std::string> after_first(const std::vector<std::string>& words) {
  return words.empty() ? std::vector<std::string>() : std::vector<std::string>(words.begin() + 1, words.end());
}

}  // namespace tarn::commands
