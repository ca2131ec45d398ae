#pragma once

#include "client/command_error.h"

namespace tarn::program {

// The process exit status of a failure: its HTTP status decides first,
// then its code.
int exit_status(const CommandError& error);

// The failure to report for any error: the first CommandError in its chain,
// else a "command_failed" one carrying the error's message.
CommandError reported_error(const Error& error);

// The one-line error envelope written to standard error.
std::string error_envelope(const CommandError& error);

}  // namespace tarn::program
