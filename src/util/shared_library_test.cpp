#include "util/shared_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace tarn {
namespace {

TEST(OnDemandLibrary, OneThatCannotBeLoadedIsAnErrorEveryTimeItIsAskedFor) {
  testing::TempDir dir;
  // What the loader meets on a host where an install broke off.
  const std::string empty = dir.file("libtarn-empty.so.1");
  std::ofstream(empty).close();
  struct Case {
    std::string soname;
    std::string reason;  // the loader's, after the library and its package
  };
  const Case cases[] = {
      {"libtarn-absent.so.0", "libtarn-absent.so.0: cannot open shared object file"},
      {empty, empty + ": file too short"},
  };
  for (const Case& c : cases) {
    OnDemandLibrary library(c.soname.c_str(), "tarn-test-package");
    const std::string expected = "cannot load " + c.soname + " (Debian package tarn-test-package): " + c.reason;
    for (int ask = 0; ask < 2; ++ask) {
      auto opened = library.open();
      ASSERT_FALSE(opened) << c.soname;
      EXPECT_EQ(opened.error().message().rfind(expected, 0), 0u) << opened.error().message();
      EXPECT_EQ(library.require().message(), opened.error().message());
    }
  }
}

TEST(OnDemandLibrary, OneThatLoadsIsOpenedOnceAndKept) {
  OnDemandLibrary library("libc.so.6", "libc6");
  EXPECT_FALSE(library.require());
  auto first = library.open();
  auto second = library.open();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, nullptr);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(library.handle_or_abort(), *first);
  EXPECT_NE(library_symbol_or_abort(*first, "libc.so.6", "strlen"), nullptr);
}

// The forwarders' last resort, for code that calls into a library without
// asking for it first: the reason, then the end.
TEST(OnDemandLibraryDeathTest, AForwarderWithoutItsLibraryEndsTheProcessWithTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        OnDemandLibrary library("libtarn-absent.so.0", "tarn-test-package");
        library.handle_or_abort();
      },
      "tarn: cannot load libtarn-absent.so.0 \\(Debian package tarn-test-package\\)");
  EXPECT_DEATH(
      {
        OnDemandLibrary library("libc.so.6", "libc6");
        library_symbol_or_abort(library.handle_or_abort(), "libc.so.6", "tarn_no_such_function");
      },
      "tarn: libc.so.6 lacks tarn_no_such_function");
}

}  // namespace
}  // namespace tarn
