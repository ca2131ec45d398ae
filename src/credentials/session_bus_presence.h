// Whether a user's session bus can be there at all, read the way the bus
// library reads it, so that a run without one (a server, a container, CI)
// learns so without loading the library.
#pragma once

#include <string>

namespace tarn::credentials {

// The error the bus library gives at once when asked for the user bus
// (a negative errno: -ENOMEDIUM with neither address nor runtime directory,
// -ENOENT when the runtime directory holds no "bus"), or 0 when a bus may be
// there and only the library can tell. `bus_address` and `runtime_dir` are
// the values of DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR, null when unset.
int absent_session_bus(const char* bus_address, const char* runtime_dir);

// The address of the user's session bus, chosen as the bus library chooses
// it: `bus_address` when set, else the "bus" socket in `runtime_dir`, its
// path escaped for a D-Bus address. One of the two must be set.
std::string session_bus_address(const char* bus_address, const char* runtime_dir);

}  // namespace tarn::credentials
