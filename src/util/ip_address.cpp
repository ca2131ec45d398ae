/*
 * Parses and matches IP addresses held as 16 bytes, with IPv4 stored in its IPv4-mapped IPv6 form.
 * This gives both families one byte-wise equality. inet_pton validates the text. IpNetwork::parse
 * adds 96 to an IPv4 prefix length so that contains compares leading bits over all 16 bytes.
 */
#include "util/ip_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <string>

namespace tarn {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  const std::string copy(text);  // inet_pton wants a terminated string
  IpAddress address;
  std::uint8_t v4[4];
  if (inet_pton(AF_INET, copy.c_str(), v4) == 1) {
    for (std::size_t i = 0; i < kMappedPrefix.size(); ++i) address.bytes_[i] = kMappedPrefix[i];
    for (std::size_t i = 0; i < 4; ++i) address.bytes_[12 + i] = v4[i];
    return address;
  }
  if (inet_pton(AF_INET6, copy.c_str(), address.bytes_.data()) == 1) return address;
  return std::nullopt;
}

bool IpAddress::is_v4() const {
  for (std::size_t i = 0; i < kMappedPrefix.size(); ++i) {
    if (bytes_[i] != kMappedPrefix[i]) return false;
  }
  return true;
}

bool IpAddress::is_loopback() const {
  // For IPv4, the whole 127/8 counts as loopback.
  if (is_v4()) return bytes_[12] == 127;
  // For IPv6, only ::1 counts: fifteen zero bytes and then a 1.
  for (std::size_t i = 0; i < 15; ++i) {
    if (bytes_[i] != 0) return false;
  }
  return bytes_[15] == 1;
}

std::optional<IpNetwork> IpNetwork::parse(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto base = IpAddress::parse(text.substr(0, slash));
  if (!base) return std::nullopt;
  const std::string_view length = text.substr(slash + 1);
  int bits = -1;
  auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), bits);
  // A sign, empty text or trailing characters are rejected here or by the range check below.
  if (ec != std::errc() || end != length.data() + length.size() || length.empty()) return std::nullopt;
  // Written as IPv4 text, the length counts the last four bytes only.
  const bool v4_text = text.substr(0, slash).find(':') == std::string_view::npos;
  const int most = v4_text ? 32 : 128;
  if (bits < 0 || bits > most) return std::nullopt;
  return IpNetwork(*base, v4_text ? bits + 96 : bits);
}

bool IpNetwork::contains(const IpAddress& address) const {
  // Without this check, "::/0" would also hold mapped IPv4 addresses.
  if (address.is_v4() != base_.is_v4()) return false;
  const auto& a = address.bytes();
  const auto& b = base_.bytes();
  int left = bits_;
  for (std::size_t i = 0; i < 16 && left > 0; ++i, left -= 8) {
    const int take = left >= 8 ? 8 : left;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - take));
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

}  // namespace tarn
