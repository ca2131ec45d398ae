/*
 * Checks both session-bus helpers against tables of cases, printing the inputs of any case that
 * fails. The presence table uses two real runtime directories, one empty and one holding an empty
 * "bus" file, so an absent socket, a present one and an unset directory can be told apart.
 */
#include "credentials/session_bus_presence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "testing/temp_dir.h"
#include "util/files.h"

namespace tarn::credentials {
namespace {

// Each answer is what sd_bus_open_user returns in the same environment.
TEST(SessionBusPresence, AnswersAsTheBusLibraryWould) {
  tarn::testing::TempDir empty;
  tarn::testing::TempDir with_bus;
  ASSERT_FALSE(create_new_file(with_bus.file("bus"), ""));
  const std::string empty_dir = empty.path();
  const std::string bus_dir = with_bus.path();
  // With "/bus" appended this path is 217 bytes, past the size of sun_path, so the answer is 0
  // without a lookup even though the directory does not exist.
  const std::string long_dir = "/nonexistent/" + std::string(200, 'x');
  struct Case {
    const char* address;
    const char* runtime_dir;
    int expected;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, nullptr, -ENOMEDIUM},
           {nullptr, empty_dir.c_str(), -ENOENT},
           {nullptr, "", -ENOENT},
           {nullptr, "/nonexistent-tarn-runtime", -ENOENT},
           {nullptr, bus_dir.c_str(), 0},      // a bus may listen there
           {nullptr, long_dir.c_str(), 0},     // the library's own error
           {"", nullptr, 0},                   // an address is the library's to read
           {"unix:path=/nonexistent", nullptr, 0},
       }) {
    EXPECT_EQ(absent_session_bus(c.address, c.runtime_dir), c.expected)
        << (c.address ? c.address : "(unset)") << " " << (c.runtime_dir ? c.runtime_dir : "(unset)");
  }
}

TEST(SessionBusPresence, AddressesTheBusAsTheBusLibraryWould) {
  struct Case {
    const char* address;
    const char* runtime_dir;
    const char* expected;
  };
  // A set address, even an empty one, comes back unchanged and the runtime directory is ignored.
  // Escaping writes a byte as two lowercase hex digits (c>>4, c&15), so a space, 0x20, becomes
  // %20, and the bytes 0xc3 0xa9 become %c3%a9.
  for (const Case& c : std::vector<Case>{
           {"unix:path=/run/user/1000/bus", "/elsewhere", "unix:path=/run/user/1000/bus"},
           {"", "/run/user/1000", ""},
           {nullptr, "/run/user/1000", "unix:path=/run/user/1000/bus"},
           {nullptr, "/tmp/a b,c=d;%\xc3\xa9", "unix:path=/tmp/a%20b%2cc%3dd%3b%25%c3%a9/bus"},
           {nullptr, "/x/A-z_0.9", "unix:path=/x/A-z_0.9/bus"},
       }) {
    EXPECT_EQ(session_bus_address(c.address, c.runtime_dir), c.expected) << c.runtime_dir;
  }
}

}  // namespace
}  // namespace tarn::credentials
