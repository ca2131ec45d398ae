// Query strings as the service expects them: keys in sorted order, values
// of one key in the order given, keys and values form-encoded.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarn {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

std::string encode_query(QueryParams params);

}  // namespace tarn
