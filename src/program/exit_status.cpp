/*
 * Maps a failure to a process exit status by passing its HTTP status and code to exit_status_of.
 */
#include "program/exit_status.h"

#include "client/failure_classes.h"

namespace tarn::program {

int exit_status(const CommandError& error) { return exit_status_of(error.http_status, error.code); }

}  // namespace tarn::program
