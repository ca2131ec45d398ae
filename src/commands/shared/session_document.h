// The session document: the organization of a session and the projects it
// can use, as GET /api/cli/v1/context returns it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct CliProject {
  std::string id;
  std::string slug;
  std::string display_name;
  std::string access_origin;
};

struct SessionDocument {
  std::string contract;
  std::string organization_id;
  std::string organization_name;
  std::vector<CliProject> projects;
};

Result<SessionDocument> decode_session_document(std::string_view body);

// The decoded document and the bytes it came in, for commands that print
// the document as received.
struct FetchedSessionDocument {
  SessionDocument context;
  std::string raw;
};

Result<FetchedSessionDocument> fetch_session_document(cli::App& app, const ContextPtr& ctx);

}  // namespace tarn::commands
