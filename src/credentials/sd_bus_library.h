// sd-bus from libsystemd, opened on first use (sd_bus_library.cpp).
#pragma once

#include "util/error.h"

namespace tarn::credentials {

// Nothing once libsystemd is loaded, else why it cannot be, naming the
// library and its package. The keyring asks for it before it connects to
// the session bus.
Error require_sd_bus();

}  // namespace tarn::credentials
