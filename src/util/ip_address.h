// IP addresses and networks as text names them: "192.0.2.1", "2001:db8::1",
// "10.0.0.0/8". An IPv4 address and its IPv4-mapped IPv6 form
// ("::ffff:192.0.2.1") are the same address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

class IpAddress {
 public:
  // Dotted IPv4 (four decimal parts, no leading zeros) or IPv6 text,
  // without brackets or zone; nothing for anything else.
  static std::optional<IpAddress> parse(std::string_view text);

  bool is_v4() const;
  // 127.0.0.0/8 or ::1.
  bool is_loopback() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  bool operator==(const IpAddress& other) const { return bytes_ == other.bytes_; }

 private:
  std::array<std::uint8_t, 16> bytes_{};  // IPv4 held in its mapped form
};

class IpNetwork {
 public:
  // "address/prefix length", the length at most 32 for IPv4, 128 for IPv6.
  static std::optional<IpNetwork> parse(std::string_view text);

  // Whether `address` lies in the network. An IPv4 network holds IPv4
  // addresses only and an IPv6 network IPv6 addresses only.
  bool contains(const IpAddress& address) const;

 private:
  IpNetwork(IpAddress base, int bits) : base_(base), bits_(bits) {}
  IpAddress base_;
  int bits_ = 0;  // over the 16 bytes, so an IPv4 /8 is 104
};

}  // namespace tarn
