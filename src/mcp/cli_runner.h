// Tools run the program's own commands in-process: each call gets an App
// built as a run of the command line would build it, the command's run (or
// the runner's, for catalog calls) returns its output, and that value or
// the error envelope becomes the tool's result. Every rule of the command
// line (token refresh under the lock, redaction, idempotency, size caps,
// time limits) so holds unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_output.h"
#include "client/command_error.h"
#include "json/value.h"
#include "util/context.h"

namespace tarn::mcp {

struct CliOutcome {
  bool ok = true;
  std::string out;       // what the command wrote to standard output, unless it was one document
  std::string err;       // what it wrote to standard error (usage texts)
  std::string envelope;  // the error envelope line, without its newline, when !ok
  std::optional<json::Value> document;  // the one document the command wrote, as a value

  // The output as text: the document encoded as the command line prints it, or `out`.
  std::string text() const;
};

// Work done with an App of its own, for tools that call a command's code
// directly instead of handing it words.
using AppWork = std::function<Error(cli::App& app)>;
// Builds an App for one call as a run of the command line would, sending
// `label_words` as the command label, and runs `work` with it; what `work`
// writes, or the error it returns, is the outcome.
using AppRunner = std::function<CliOutcome(const std::vector<std::string>& label_words, const AppWork& work)>;

// Reports progress of one call; a no-op unless the client asked for it.
using ProgressFn = std::function<void(const std::string& message)>;

// The outcome of a command that failed with `error`.
CliOutcome failed_outcome(const CommandError& error);

// The tool result for a command's outcome: its JSON document as structured
// content and as text; or, for a failure, isError with the error's fields
// (code, message, retryable, http_status) as structured content and
// "code: message" as one line of text.
json::Value tool_result(const CliOutcome& outcome);

// The tool result for a command's output value: a document (or JSON text)
// as structured content and compact text; plain text as text and as
// {"text", "media_type"}; an image as image content.
json::Value output_result(const cli::CommandOutput& output);

// A failed tool result for `error`.
json::Value error_result(const CommandError& error);

// A CommandError with the code "invalid_input", for bad tool arguments.
CommandError invalid_arguments(std::string message);

}  // namespace tarn::mcp
