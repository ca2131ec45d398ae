// One callable customer operation of the service, derived from the route
// catalog: what the front end dispatches to, the runner sends, and the
// discovery commands describe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tarn::catalog {

inline constexpr std::string_view kValidationNote =
    "Request field types are discovered from server source; required fields and state-dependent "
    "constraints are validated by the server.";

struct Operation {
  std::string id;           // command words joined by "." (wishlists.series.get)
  std::string command;      // command words joined by " "
  std::string description;  // "<words> (<effect>)"
  std::vector<std::string> aliases;  // former identifiers that still find it
  std::string method;       // upper case
  std::string path;         // may hold {name} placeholders
  bool project = false;     // sends the selected project as "product"
  std::string effect;       // "read", "write" or "external"
  std::vector<std::string> query;  // query parameter names
  json::Object input;       // JSON Schema of the body; always an object
  std::vector<std::string> form;   // multipart form field names
  json::Object defaults;    // body fields an invocation starts from
  std::string source;       // server source file
  bool idempotency = false; // accepts an Idempotency-Key
  std::string validation = std::string(kValidationNote);

  // The full record, keys in field order: id, command, description,
  // aliases (left out when empty), method, path, project_scoped, effect,
  // query_parameters, input_schema, form_fields (left out when empty),
  // body_defaults (left out when empty), source, idempotency_supported,
  // validation.
  json::Value to_json() const;

  // The listing form: id, command, effect, project_scoped and
  // idempotency_supported, keys sorted.
  json::Value summary_json() const;
};

}  // namespace tarn::catalog
