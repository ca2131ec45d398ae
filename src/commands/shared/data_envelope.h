// The document of the built-in read commands (contract "tarn.cli.v1"): the
// service's answer as it came, with the project, the date range and where
// and when the answer was obtained.
#pragma once

#include <string>
#include <string_view>

#include "cli/app.h"
#include "cli/command_output.h"
#include "util/clock.h"
#include "util/error.h"

namespace tarn::commands {

struct DataEnvelope {
  std::string command;  // the label, "wishlists history"
  std::string project;
  std::string from;     // left out of the range when empty
  std::string to;
  std::string data;     // valid JSON text, embedded unchanged
};

// The indented document, newline-terminated.
std::string render_data_envelope(const DataEnvelope& envelope, std::string_view host,
                                 std::string_view invocation_id, std::chrono::system_clock::time_point now);

// The envelope of this run (its host, invocation and clock) as a command's output.
cli::CommandOutput data_envelope_output(const cli::App& app, const DataEnvelope& envelope);

}  // namespace tarn::commands
