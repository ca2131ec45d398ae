// `tarn jobs get`: reads a durable background job once, or polls it until
// it reaches a terminal state, and reports the state in one document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "json/value.h"
#include "util/context.h"
#include "util/duration.h"
#include "util/error.h"

namespace tarn::commands {

struct JobsOptions {
  std::string id;
  std::string project;
  std::string kind;
  bool wait = false;
  Duration timeout{};
  Duration interval{};
  bool json = true;  // accepted for symmetry with other commands; no effect
};

// `tarn jobs get <id>`, declared once.
const cli::CommandDeclaration<JobsOptions>& jobs_get_command();

// The command table's handler.
// "jobs" without "get".
Error jobs_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

// The job's state, lower-cased, from the response's status path for
// `kind` ("batch.status" for quill, "publication.status" for publishing,
// "status" otherwise); empty when it is missing or not a text.
std::string job_state(const json::Value& response, std::string_view kind);

enum class JobStateClass { Running, Succeeded, Failed };
JobStateClass classify_job_state(std::string_view state);

}  // namespace tarn::commands
