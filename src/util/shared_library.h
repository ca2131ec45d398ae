// Libraries opened on first use rather than linked, so that a process pays
// for loading them only when it needs them.
//
// A file of forwarding definitions names its library with
// TARN_ON_DEMAND_LIBRARY and defines the entry points with TARN_FORWARD. The
// code that needs the library asks for it first, through the file's
// require function, and returns the error when the library cannot be
// loaded: a host without it fails that one command, or that one tool call
// of the agent server, rather than the whole process.
#pragma once

#include <atomic>
#include <mutex>

#include "util/error.h"

namespace tarn {

// A library opened when first asked for and kept open; thread-safe.
class OnDemandLibrary {
 public:
  // `package` is the Debian package that installs `soname`, named in the
  // error when the library cannot be loaded.
  constexpr OnDemandLibrary(const char* soname, const char* package) : soname_(soname), package_(package) {}
  OnDemandLibrary(const OnDemandLibrary&) = delete;
  OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

  // The library's handle, else why it cannot be loaded. A failure is not
  // kept: a library installed meanwhile serves the next call of a
  // long-running server.
  Result<void*> open();
  // Nothing once the library is loaded, else what open() fails with.
  Error require() { return open().error(); }
  // For the forwarders only: the handle, or the end of the process with
  // the reason, since code that calls into the library without asking for
  // it first has no way left to fail.
  void* handle_or_abort();

 private:
  const char* soname_;
  const char* package_;
  std::mutex opening_;
  std::atomic<void*> handle_{nullptr};
};

// The address of `name` in `library`; a library without it is not the one
// the program was built against, and the process ends.
void* library_symbol_or_abort(void* library, const char* soname, const char* name);

}  // namespace tarn

// At the top of a file of forwarding definitions: the library `soname`,
// installed by the Debian package `package`, as on_demand_library(), and
// TARN_FORWARD for the definitions.
#define TARN_ON_DEMAND_LIBRARY(soname, package)                      \
  namespace {                                                        \
  constexpr const char* kSoname = soname;                            \
  ::tarn::OnDemandLibrary& on_demand_library() {                     \
    static ::tarn::OnDemandLibrary library(kSoname, package);        \
    return library;                                                  \
  }                                                                  \
  }                                                                  \
  static_assert(true, "")

// Inside a forwarding definition of a library function `name`: declares
// `real`, the library's own definition, in a file that opened its library
// with TARN_ON_DEMAND_LIBRARY.
#define TARN_FORWARD(name)                                       \
  static const auto real = reinterpret_cast<decltype(&::name)>( \
      ::tarn::library_symbol_or_abort(on_demand_library().handle_or_abort(), kSoname, #name))
