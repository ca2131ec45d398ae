// The options of one generic operation call, parsed into what the runner
// sends: query, body, path values and the runner's own settings. Besides
// the runner options, every query parameter, path parameter, form field
// and input property of the operation is an option of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/operation.h"
#include "cli/app.h"
#include "client/http.h"
#include "json/value.h"
#include "util/duration.h"
#include "util/error.h"

namespace tarn::runner {

// The most that one --input may hold, from a file or standard input.
inline constexpr std::size_t kInputLimit = 16 * 1024 * 1024;
inline constexpr Duration kDefaultOperationTimeout = std::chrono::seconds(120);

struct Invocation {
  bool stream = false;                                    // read the answer as an event stream
  bool all = false;                                       // gather every page
  std::size_t max_bytes = 0;  // with `all`: the most bytes of items gathered (0: no cap; never set by the command line)
  std::map<std::string, std::vector<std::string>> query;  // sent in key order
  json::Object body;                                      // starts as the operation's body defaults
  std::map<std::string, std::string> paths;               // values of {name} segments
  std::string output;
  std::string format = "json";
  std::string fields;
  std::string file;  // uploaded as multipart form data
  std::string upload_field = "file";
  std::string idempotency;
  bool dry = false;
  Duration timeout = kDefaultOperationTimeout;  // the whole operation
  client::Headers headers;
};

// Reads standard input, at most `limit` bytes.
using InputReader = std::function<Result<std::string>(std::size_t limit)>;
Result<std::string> read_standard_input(std::size_t limit);

// `words` are those after the operation's command words. Errors come in a
// fixed order: stray words and missing values, input files, options in
// command-line order, the project, the body's validation, the format.
Result<Invocation> parse_invocation(const cli::App& app, const std::vector<std::string>& words,
                                    const catalog::Operation& operation,
                                    const InputReader& read_stdin = read_standard_input);

// The last steps of every invocation, however its settings were gathered:
// the project (`project`, else the selected one) where the operation needs
// one, the body's validation and the format.
Result<Invocation> complete_invocation(const cli::App& app, const catalog::Operation& operation, Invocation inv,
                                       std::string project);

}  // namespace tarn::runner
