// All() and Find() over the records compiled into the program
// (catalog/records.h): a lookup decodes one record, never the route document.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "catalog/catalog.h"
#include "catalog/record_codec.h"
#include "catalog/records.h"

namespace tarn::catalog {
namespace {

Operation decode_compiled(std::size_t position) {
  std::optional<Operation> op = decode_record(operation_record(position));
  if (!op) {
    // The records are written and read back by the build; one that does not
    // decode here means the program itself is damaged.
    std::fprintf(stderr, "tarn: the compiled catalog's record %zu is damaged\n", position);
    std::abort();
  }
  return std::move(*op);
}

}  // namespace

std::size_t record_count() { return record_table().ends.size(); }

std::string_view operation_record(std::size_t position) {
  const RecordTable& table = record_table();
  std::uint32_t begin = position == 0 ? 0 : table.ends[position - 1];
  return table.text.substr(begin, table.ends[position] - begin);
}

std::string_view key_of(const RecordKey& entry) { return record_table().text.substr(entry.offset, entry.size); }

std::optional<std::size_t> find_record(std::string_view text) {
  const std::string wanted = lookup_key(text);
  std::span<const RecordKey> index = record_table().index;
  auto it = std::lower_bound(index.begin(), index.end(), std::string_view(wanted),
                             [](const RecordKey& entry, std::string_view key) { return key_of(entry) < key; });
  if (it == index.end() || key_of(*it) != wanted) return std::nullopt;
  return it->record;
}

std::vector<Operation> All() {
  std::vector<Operation> operations;
  operations.reserve(record_count());
  for (std::size_t i = 0; i < record_count(); ++i) operations.push_back(decode_compiled(i));
  return operations;
}

std::optional<Operation> Find(std::string_view text) {
  std::optional<std::size_t> position = find_record(text);
  if (!position) return std::nullopt;
  return decode_compiled(*position);
}

}  // namespace tarn::catalog
