#include "commands/shared/session_document.h"

#include "json/fields.h"
#include "json/fold_lookup.h"
#include "json/parse.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

Error expect_object_member(const json::Value* v, std::string_view type) {
  if (v == nullptr || v->is_null() || v->is_object()) return {};
  return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(*v)) + " into " + std::string(type) +
                      " of type object");
}

}  // namespace

Result<SessionDocument> decode_session_document(std::string_view body) {
  TRY_ASSIGN(auto parsed, json::parse(body));
  if (auto err = json::expect_object(parsed, "cliContext")) return err;
  SessionDocument out;
  if (auto err = json::read_folded_string(parsed, "contract", "cliContext", out.contract)) return err;

  const json::Value* org = json::find_folded(parsed, "organization");
  if (auto err = expect_object_member(org, "cliContext.organization")) return err;
  if (org != nullptr && org->is_object()) {
    if (auto err = json::read_folded_string(*org, "id", "cliContext.organization", out.organization_id)) return err;
    if (auto err = json::read_folded_string(*org, "name", "cliContext.organization", out.organization_name)) {
      return err;
    }
  }

  const json::Value* projects = json::find_folded(parsed, "projects");
  if (projects != nullptr && !projects->is_null()) {
    if (!projects->is_array()) {
      return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(*projects)) +
                          " into cliContext.projects of type array");
    }
    for (const json::Value& item : projects->as_array()) {
      if (auto err = expect_object_member(&item, "cliContext.projects")) return err;
      CliProject p;
      if (item.is_object()) {
        const char* type = "cliContext.projects";
        if (auto err = json::read_folded_string(item, "id", type, p.id)) return err;
        if (auto err = json::read_folded_string(item, "slug", type, p.slug)) return err;
        if (auto err = json::read_folded_string(item, "display_name", type, p.display_name)) return err;
        if (auto err = json::read_folded_string(item, "access_origin", type, p.access_origin)) return err;
      }
      out.projects.push_back(std::move(p));
    }
  }
  return out;
}

Result<FetchedSessionDocument> fetch_session_document(cli::App& app, const ContextPtr& ctx) {
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", "/api/cli/v1/context"));
  TRY_ASSIGN(auto decoded, decode_session_document(body));
  return FetchedSessionDocument{std::move(decoded), std::move(body)};
}

}  // namespace tarn::commands
