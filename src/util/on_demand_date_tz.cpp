// The two entry points of the time-zone library the program uses, opened on
// first use: only `wishlists summary` with a zone other than UTC looks one
// up, and loading the library cost every process a little. The library is
// C++, so the forwarders carry its mangled names.
#include <date/tz.h>

#include <string_view>

#include "util/on_demand_date_tz.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libdate-tz.so.3", "libdate-tz3");

namespace {

// The program carries its own copy of the unwinder (libgcc is linked in);
// this library throws through the shared copy it brings along, which hands
// our frames to our copy. Ours fills in a table of register sizes the first
// time it raises an exception itself, and until then catching one of the
// library's exceptions aborts the process ("Nowhere/City" as a time zone).
// One exception of our own, before the library is first used, fills it in.
void prime_unwinder() {
  try {
    throw 0;
  } catch (int) {
  }
}

template <class Function>
Function symbol(const char* mangled) {
  static const bool primed = (prime_unwinder(), true);
  (void)primed;
  return reinterpret_cast<Function>(
      tarn::library_symbol_or_abort(on_demand_library().handle_or_abort(), kSoname, mangled));
}

}  // namespace

namespace tarn {

Error require_date_tz() { return on_demand_library().require(); }

}  // namespace tarn

namespace date {

const time_zone* locate_zone(std::string_view tz_name) {
  static const auto real =
      symbol<const time_zone* (*)(std::string_view)>("_ZN4date11locate_zoneESt17basic_string_viewIcSt11char_traitsIcEE");
  return real(tz_name);
}

// A const member function is called as a function taking the object first.
sys_info time_zone::get_info_impl(sys_seconds tp) const {
  static const auto real = symbol<sys_info (*)(const time_zone*, sys_seconds)>(
      "_ZNK4date9time_zone13get_info_implENSt6chrono10time_pointINS1_3_V212system_clockENS1_8durationIlSt5ratioILl1ELl1EEEEEE");
  return real(this, tp);
}

}  // namespace date
