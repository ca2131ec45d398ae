// The exit status of a failure; the failure itself and its envelope are
// described with the error record (client/command_error.h).
#pragma once

#include "client/command_error.h"

namespace tarn::program {

// The process exit status of a failure: its HTTP status decides first,
// then its code (client/failure_classes.h holds the table).
int exit_status(const CommandError& error);

}  // namespace tarn::program
