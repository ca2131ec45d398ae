// sd-bus from libsystemd, loaded on first use like libcurl and libcrypto:
// only the commands that reach the keyring pay for loading it. These
// definitions of the entry points the keyring uses open the library when
// one of them is first called and forward to it.
#include <systemd/sd-bus.h>

#include <cstdarg>

#include "credentials/sd_bus_library.h"
#include "util/shared_library.h"

// Names the shared object to open and the package that provides it; require_sd_bus below asks the
// on_demand_library() this sets up to report why it cannot be opened.
TARN_ON_DEMAND_LIBRARY("libsystemd.so.0", "libsystemd0");

namespace tarn::credentials {

// Connection::open in secret_service.cpp calls this before sd_bus_new, so a missing libsystemd is
// reported as one wrapped error before any forwarded entry point runs.
Error require_sd_bus() { return on_demand_library().require(); }

}  // namespace tarn::credentials

extern "C" {

// Each definition keeps the exact sd-bus signature, so callers compile against the library's own
// header; TARN_FORWARD names the symbol to look up and leaves `real` to call with the same
// arguments.
int sd_bus_new(sd_bus** ret) {
  TARN_FORWARD(sd_bus_new);
  return real(ret);
}

int sd_bus_set_address(sd_bus* bus, const char* address) {
  TARN_FORWARD(sd_bus_set_address);
  return real(bus, address);
}

int sd_bus_set_bus_client(sd_bus* bus, int b) {
  TARN_FORWARD(sd_bus_set_bus_client);
  return real(bus, b);
}

int sd_bus_set_trusted(sd_bus* bus, int b) {
  TARN_FORWARD(sd_bus_set_trusted);
  return real(bus, b);
}

int sd_bus_start(sd_bus* bus) {
  TARN_FORWARD(sd_bus_start);
  return real(bus);
}

sd_bus* sd_bus_close_unref(sd_bus* bus) {
  TARN_FORWARD(sd_bus_close_unref);
  return real(bus);
}

int sd_bus_set_method_call_timeout(sd_bus* bus, uint64_t usec) {
  TARN_FORWARD(sd_bus_set_method_call_timeout);
  return real(bus, usec);
}

int sd_bus_is_ready(sd_bus* bus) {
  TARN_FORWARD(sd_bus_is_ready);
  return real(bus);
}

int sd_bus_process(sd_bus* bus, sd_bus_message** r) {
  TARN_FORWARD(sd_bus_process);
  return real(bus, r);
}

int sd_bus_wait(sd_bus* bus, uint64_t timeout_usec) {
  TARN_FORWARD(sd_bus_wait);
  return real(bus, timeout_usec);
}

// The blocking call the keyring makes for every method; the timeout passed in bounds it, and
// ret_error receives the peer's D-Bus error for call_failure to report.
int sd_bus_call(sd_bus* bus, sd_bus_message* m, uint64_t usec, sd_bus_error* ret_error, sd_bus_message** reply) {
  TARN_FORWARD(sd_bus_call);
  return real(bus, m, usec, ret_error, reply);
}

// Used by run_prompt to hear the prompt's Completed signal; the slot returned in ret is released
// through sd_bus_slot_unref.
int sd_bus_match_signal(sd_bus* bus, sd_bus_slot** ret, const char* sender, const char* path, const char* interface,
                        const char* member, sd_bus_message_handler_t callback, void* userdata) {
  TARN_FORWARD(sd_bus_match_signal);
  return real(bus, ret, sender, path, interface, member, callback, userdata);
}

sd_bus_slot* sd_bus_slot_unref(sd_bus_slot* slot) {
  TARN_FORWARD(sd_bus_slot_unref);
  return real(slot);
}

// Returns nothing, so the forward is called as a statement.
void sd_bus_error_free(sd_bus_error* e) {
  TARN_FORWARD(sd_bus_error_free);
  real(e);
}

int sd_bus_error_is_set(const sd_bus_error* e) {
  TARN_FORWARD(sd_bus_error_is_set);
  return real(e);
}

int sd_bus_message_new_method_call(sd_bus* bus, sd_bus_message** m, const char* destination, const char* path,
                                   const char* interface, const char* member) {
  TARN_FORWARD(sd_bus_message_new_method_call);
  return real(bus, m, destination, path, interface, member);
}

sd_bus_message* sd_bus_message_unref(sd_bus_message* m) {
  TARN_FORWARD(sd_bus_message_unref);
  return real(m);
}

// The variadic pair goes through the library's va_list forms.
int sd_bus_message_append(sd_bus_message* m, const char* types, ...) {
  // va_end must run after va_start on every path, so the result is held in r rather than returned
  // straight from the call.
  TARN_FORWARD(sd_bus_message_appendv);
  va_list args;
  va_start(args, types);
  int r = real(m, types, args);
  va_end(args);
  return r;
}

int sd_bus_message_read(sd_bus_message* m, const char* types, ...) {
  // Same shape as append: the lookup is sd_bus_message_readv, and the pointers for the values read
  // are written through the va_list.
  TARN_FORWARD(sd_bus_message_readv);
  va_list args;
  va_start(args, types);
  int r = real(m, types, args);
  va_end(args);
  return r;
}

int sd_bus_message_append_basic(sd_bus_message* m, char type, const void* p) {
  TARN_FORWARD(sd_bus_message_append_basic);
  return real(m, type, p);
}

int sd_bus_message_append_array(sd_bus_message* m, char type, const void* ptr, size_t size) {
  TARN_FORWARD(sd_bus_message_append_array);
  return real(m, type, ptr, size);
}

int sd_bus_message_open_container(sd_bus_message* m, char type, const char* contents) {
  TARN_FORWARD(sd_bus_message_open_container);
  return real(m, type, contents);
}

int sd_bus_message_close_container(sd_bus_message* m) {
  TARN_FORWARD(sd_bus_message_close_container);
  return real(m);
}

int sd_bus_message_enter_container(sd_bus_message* m, char type, const char* contents) {
  TARN_FORWARD(sd_bus_message_enter_container);
  return real(m, type, contents);
}

int sd_bus_message_exit_container(sd_bus_message* m) {
  TARN_FORWARD(sd_bus_message_exit_container);
  return real(m);
}

int sd_bus_message_read_basic(sd_bus_message* m, char type, void* p) {
  // Fills p with a value of the given type code, such as an int for 'b' or a const char* for 'o';
  // it returns 0 at the end of a container, which read_paths uses to stop.
  TARN_FORWARD(sd_bus_message_read_basic);
  return real(m, type, p);
}

// Gives a pointer into the message and a size in bytes, not a copy; GetSecret's value is copied
// out with that size before the reply is unrefd.
int sd_bus_message_read_array(sd_bus_message* m, char type, const void** ptr, size_t* size) {
  TARN_FORWARD(sd_bus_message_read_array);
  return real(m, type, ptr, size);
}

}  // extern "C"
