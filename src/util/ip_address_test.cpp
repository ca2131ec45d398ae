/*
 * Tests the parsing of IpAddress and IpNetwork against tables of accepted and rejected texts,
 * along with loopback checks and network membership. Each failing expectation prints its input.
 */
#include "util/ip_address.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(IpAddress, ParsesAddressesOnly) {
  for (const char* text : {"192.0.2.1", "0.0.0.0", "::", "::1", "2001:db8::1", "::ffff:192.0.2.1"}) {
    EXPECT_TRUE(IpAddress::parse(text)) << text;
  }
  // Rejected: a missing part, an out-of-range part, a leading zero, brackets, a zone, a host name,
  // a port and a leading space.
  for (const char* text : {"", "192.0.2", "192.0.2.256", "192.0.2.01", "[::1]", "fe80::1%eth0", "localhost",
                           "192.0.2.1:80", " 192.0.2.1"}) {
    EXPECT_FALSE(IpAddress::parse(text)) << text;
  }
  EXPECT_EQ(*IpAddress::parse("192.0.2.1"), *IpAddress::parse("::ffff:192.0.2.1"));
  EXPECT_TRUE(IpAddress::parse("::ffff:192.0.2.1")->is_v4());
  EXPECT_FALSE(IpAddress::parse("::c000:201")->is_v4());
}

TEST(IpAddress, Loopback) {
  for (const char* text : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.2"}) {
    EXPECT_TRUE(IpAddress::parse(text)->is_loopback()) << text;
  }
  for (const char* text : {"128.0.0.1", "0.0.0.0", "::", "::2", "::127.0.0.1"}) {
    EXPECT_FALSE(IpAddress::parse(text)->is_loopback()) << text;
  }
}

TEST(IpNetwork, Contains) {
  struct Case {
    const char* network;
    const char* address;
    bool inside;
  };
  // Covers a base with host bits set, the .128 boundary of a /25, /0 in each family not reaching
  // the other, bit 33 deciding the /33 case, and an IPv4 network matching mapped text.
  const Case cases[] = {
      {"10.0.0.0/8", "10.255.1.2", true},       {"10.0.0.0/8", "11.0.0.0", false},
      {"10.1.2.3/8", "10.9.9.9", true},         {"192.0.2.128/25", "192.0.2.127", false},
      {"192.0.2.128/25", "192.0.2.200", true},  {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "2001:db8::1", false},      {"::/0", "192.0.2.1", false},
      {"::/0", "2001:db8::1", true},            {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/33", "2001:db8:8000::1", false}, {"192.0.2.1/32", "::ffff:192.0.2.1", true},
  };
  for (const Case& c : cases) {
    auto network = IpNetwork::parse(c.network);
    ASSERT_TRUE(network) << c.network;
    EXPECT_EQ(network->contains(*IpAddress::parse(c.address)), c.inside) << c.network << " " << c.address;
  }
  // Rejected: no length, a length too long, a negative length, an empty length, a short base and a
  // non-address.
  for (const char* text : {"10.0.0.0", "10.0.0.0/33", "10.0.0.0/-1", "10.0.0.0/", "::/129", "10.0.0/8", "x/8"}) {
    EXPECT_FALSE(IpNetwork::parse(text)) << text;
  }
}

}  // namespace
}  // namespace tarn
