#include "mcp/catalog_arguments.h"

#include <algorithm>

#include "mcp/tool.h"
#include "runner/operation_path.h"
#include "util/quote.h"
#include "util/try.h"

namespace tarn::mcp {

namespace {

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + quote(name);
  return out;
}

Error decode_path(const catalog::Operation& operation, const json::Object& path, runner::Invocation& inv) {
  const std::vector<std::string> allowed = runner::path_parameters(operation.path);
  for (const json::Member& member : path) {
    const std::string key(member.key());
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string takes = allowed.empty() ? "it takes no path values"
                                          : "its path takes " + quoted_list(allowed);
      return Error::plain("argument \"path\": " + quote(key) + " is not a parameter of the path of " + operation.id +
                          " (" + operation.path + "); " + takes);
    }
    if (!member.value.is_string() && !member.value.is_number()) {
      return Error::plain("argument \"path\": the value of " + quote(key) + " must be a text or a number");
    }
    inv.paths[key] = argument_text(member.value);
  }
  return {};
}

Error decode_query(const json::Object& query, runner::Invocation& inv) {
  for (const json::Member& member : query) {
    std::vector<std::string>& values = inv.query[std::string(member.key())];
    if (!member.value.is_array()) {
      values.push_back(argument_text(member.value));
      continue;
    }
    for (const json::Value& item : member.value.as_array()) values.push_back(argument_text(item));
  }
  return {};
}

// An object argument, or nullptr when absent; a value of another type is
// an error.
Result<const json::Object*> object_argument(const json::Object& arguments, std::string_view name) {
  const json::Value* v = arguments.find(name);
  if (v == nullptr) return static_cast<const json::Object*>(nullptr);
  if (!v->is_object()) return Error::plain("argument " + quote(name) + " must be an object");
  return &v->as_object();
}

}  // namespace

Result<CatalogArguments> decode_catalog_arguments(const catalog::Operation& operation,
                                                  const json::Object& arguments) {
  CatalogArguments decoded;
  runner::Invocation& inv = decoded.invocation;
  inv.body = operation.defaults;

  TRY_ASSIGN(auto path, object_argument(arguments, "path"));
  if (path != nullptr) {
    if (auto e = decode_path(operation, *path, inv)) return e;
  }
  TRY_ASSIGN(auto query, object_argument(arguments, "query"));
  if (query != nullptr) {
    if (auto e = decode_query(*query, inv)) return e;
  }
  TRY_ASSIGN(auto body, object_argument(arguments, "body"));
  if (body != nullptr && !(body)->empty()) {
    if (operation.method == "GET") {
      return Error::plain("argument \"body\": " + operation.id +
                          " is a GET and takes no body; pass its inputs as query values");
    }
    for (const json::Member& member : *body) inv.body.set(member.key(), member.value);
  }

  decoded.project = string_argument(arguments, "project");
  inv.idempotency = string_argument(arguments, "idempotency_key");
  if (!inv.idempotency.empty() && !operation.idempotency) {
    return Error::plain("this operation does not support durable idempotency; do not retry an uncertain write");
  }
  inv.dry = bool_argument(arguments, "dry_run");
  inv.all = bool_argument(arguments, "all");
  if (inv.all) {
    const json::Value* max_bytes = arguments.find("max_bytes");
    inv.max_bytes = max_bytes != nullptr && max_bytes->is_number() ? static_cast<std::size_t>(max_bytes->as_number())
                                                                   : kDefaultAllBytes;
  }
  inv.fields = string_argument(arguments, "fields");
  return decoded;
}

}  // namespace tarn::mcp
