// Randomness from the system's cryptographic generator.
#pragma once

#include <string>

namespace tarn {

// `count` random decimal digits, for unique temporary names.
std::string random_digits(int count);
// A version-4 UUID in its 36-character lower-case form.
std::string new_uuid_v4();
// `bytes` random bytes as lower-case hex, for secrets and unguessable names.
std::string random_hex(int bytes);

}  // namespace tarn
