// libsixel, opened on first use (sixel_library.cpp).
#pragma once

#include "util/error.h"

namespace tarn::terminal {

// Nothing once libsixel is loaded, else why it cannot be, naming the
// library and its package. The sixel encoder asks for it first.
Error require_libsixel();

}  // namespace tarn::terminal
