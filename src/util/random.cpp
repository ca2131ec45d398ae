#include "util/random.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdint>
#include <cstdio>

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
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace tarn
