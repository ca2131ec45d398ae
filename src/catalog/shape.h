// One entry of the route catalog document: what the server's handler for a
// route path reads. The document maps each path to one of these.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "util/error.h"

namespace tarn::catalog {

struct Shape {
  std::vector<std::string> methods;  // as listed; empty means GET
  std::vector<std::string> query;    // query parameter names
  json::Object body;                 // body field -> JSON Schema fragment
  std::vector<std::string> form;     // multipart form field names
  std::string handler;               // kept for review; operations do not carry it
  std::string source;                // server source file of the handler

  // {"methods", "query", "body"?, "form"?, "handler", "source"}; body and
  // form are left out when empty.
  json::Value to_json() const;
};

// Route path -> entry, in path order.
using RouteTable = std::map<std::string, Shape, std::less<>>;

// Reads a route catalog document. Missing keys of an entry stay empty; a
// key of the wrong JSON type is an error naming the path.
Result<RouteTable> parse_routes(std::string_view document);

}  // namespace tarn::catalog
