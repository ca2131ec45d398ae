// Every operation's record in its compact form (catalog/record_codec.h),
// written when the program is built, and the index that finds a record by
// id or alias. A run decodes only the records it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarn::catalog {

struct RecordKey {
  std::string_view key;    // an id or an alias
  std::uint32_t record;    // position in operation_records()
};

// In catalog order (sorted by id), the same order as operation_names().
std::span<const std::string_view> operation_records();

// Every id and alias once, sorted by key bytes, each with the record that
// Find returns for it: the first in catalog order whose id or alias it is.
std::span<const RecordKey> record_index();

// The position of the record Find(text) returns, if any.
std::optional<std::size_t> find_record(std::string_view text);

}  // namespace tarn::catalog
