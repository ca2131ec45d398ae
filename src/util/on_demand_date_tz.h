// The time-zone library, opened on first use (on_demand_date_tz.cpp).
#pragma once

#include "util/error.h"

namespace tarn {

// Nothing once the time-zone library is loaded, else why it cannot be,
// naming the library and its package. Code that looks up a zone with
// date::locate_zone asks for it first.
Error require_date_tz();

}  // namespace tarn
