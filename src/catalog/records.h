// Every operation's record in its compact form (catalog/record_codec.h),
// written when the program is built, and the index that finds a record by
// id or alias. A run decodes only the records it uses. The table holds
// offsets rather than pointers, so loading the program relocates nothing
// in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarn::catalog {

struct RecordKey {
  std::uint32_t offset;  // of the key (an id or an alias) in RecordTable::text
  std::uint16_t size;
  std::uint16_t record;  // position of its record
};

struct RecordTable {
  std::string_view text;                   // every record, then every key, back to back
  std::span<const std::uint32_t> ends;     // where each record ends in text, in catalog order
  std::span<const RecordKey> index;        // every id and alias once, sorted by key bytes
};

// Built with the program; records in catalog order (sorted by id), the same
// order as operation_names(). Each key leads to the record Find returns for
// it: the first in catalog order whose id or alias it is.
const RecordTable& record_table();

std::size_t record_count();
std::string_view operation_record(std::size_t position);
std::string_view key_of(const RecordKey& entry);

// The position of the record Find(text) returns, if any.
std::optional<std::size_t> find_record(std::string_view text);

}  // namespace tarn::catalog
