#include "util/random.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdint>

namespace tarn {

namespace {

void fill_random(unsigned char* buf, std::size_t n) {
  // getrandom is enough for names and identifiers and avoids loading the
  // generator state of the crypto library at start-up.
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::getrandom(buf + done, n - done, 0);
    if (got <= 0) {
      RAND_bytes(buf + done, static_cast<int>(n - done));
      return;
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string random_digits(int count) {
  std::string out;
  unsigned char buf[32];
  while (static_cast<int>(out.size()) < count) {
    fill_random(buf, sizeof buf);
    for (unsigned char b : buf) {
      if (b < 250 && static_cast<int>(out.size()) < count) out += static_cast<char>('0' + b % 10);
    }
  }
  return out;
}

std::string new_uuid_v4() {
  unsigned char b[16];
  fill_random(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  // Written by hand: formatting through printf would bring its code into
  // every process's start.
  auto hex = [](unsigned nibble) { return static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10); };
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex(b[i] >> 4u);
    out += hex(b[i] & 0x0fu);
  }
  return out;
}

std::string random_hex(int bytes) {
  std::string out;
  out.reserve(static_cast<std::size_t>(bytes) * 2);
  unsigned char buf[32];
  while (static_cast<int>(out.size()) < bytes * 2) {
    fill_random(buf, sizeof buf);
    for (unsigned char b : buf) {
      if (static_cast<int>(out.size()) >= bytes * 2) break;
      out += "0123456789abcdef"[b >> 4u];
      out += "0123456789abcdef"[b & 0x0fu];
    }
  }
  return out;
}

}  // namespace tarn
