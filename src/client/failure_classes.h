// The failure classes of a CommandError in one table: each code that
// scripts and agents branch on, the HTTP statuses the service answers with
// it, and the exit status it ends the program with; and whether repeating a
// failed command may succeed. The entry's exit status, the service client's
// structured errors and the agent server's tool errors all read it here.
#pragma once

#include <string_view>

namespace tarn {

// The exit status of every failure without a class of its own.
inline constexpr int kGeneralFailureExit = 1;

// The code of a service answer whose status has no class: "api_error".
inline constexpr std::string_view kServiceErrorCode = "api_error";

// The code of a service answer with `status`: its class's, else
// kServiceErrorCode.
std::string_view code_of_status(int status);

// The exit status of a failure: the class of its HTTP status when that
// class has an exit status of its own (a 404 whose service code is
// "invalid_input" exits 5), else the class of its code, else 1.
int exit_status_of(int http_status, std::string_view code);

// Whether the service answered with a status that may pass on a retry:
// 429, or any from 500 up.
bool retryable_status(int status);

// Whether repeating a command that failed with `http_status` and `code` may
// succeed: the status may pass on a retry, and the code does not say that
// the outcome is unknown or conflicts with an earlier request.
bool retryable(int http_status, std::string_view code);

}  // namespace tarn
