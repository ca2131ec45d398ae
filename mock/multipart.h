// Reading multipart/form-data bodies as servers do: Content-Disposition
// parameters in any order, quoted or bare, and filename* in the extended
// form. (The server library's own parser takes only `name="..."` first.)
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

namespace tarn::mock {

// The header under which the router keeps a multipart request's own
// Content-Type while the body is read as it is.
inline constexpr const char* kMultipartTypeHeader = "X-Mock-Multipart-Content-Type";

struct FormPart {
  std::string name;
  std::string filename;  // empty for a plain field
  bool has_filename = false;
  std::string content_type;
  std::string content;
};

// The parts of a multipart request, or nothing when it is not one or does
// not parse.
std::optional<std::vector<FormPart>> multipart_parts(const httplib::Request& req);

}  // namespace tarn::mock
