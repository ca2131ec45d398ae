// The copy of a request body that a dry run shows: values under
// secret-looking keys replaced at any depth.
#pragma once

#include "json/value.h"

namespace tarn::runner {

// Keys whose lower-case form contains "secret", "token", "password" or
// "api_key" get the text "[redacted]", whatever they held.
json::Object redact_input(const json::Object& body);

}  // namespace tarn::runner
