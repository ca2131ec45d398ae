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
  std::optional<Operation> op = decode_record(operation_records()[position]);
  if (!op) {
    // The records are written and read back by the build; one that does not
    // decode here means the program itself is damaged.
    std::fprintf(stderr, "tarn: the compiled catalog's record %zu is damaged\n", position);
    std::abort();
  }
  return std::move(*op);
}

}  // namespace

std::optional<std::size_t> find_record(std::string_view text) {
  const std::string wanted = lookup_key(text);
  std::span<const RecordKey> index = record_index();
  auto it = std::lower_bound(index.begin(), index.end(), wanted,
                             [](const RecordKey& entry, std::string_view key) { return entry.key < key; });
  if (it == index.end() || it->key != wanted) return std::nullopt;
  return it->record;
}

std::vector<Operation> All() {
  std::vector<Operation> operations;
  operations.reserve(operation_records().size());
  for (std::size_t i = 0; i < operation_records().size(); ++i) operations.push_back(decode_compiled(i));
  return operations;
}

std::optional<Operation> Find(std::string_view text) {
  std::optional<std::size_t> position = find_record(text);
  if (!position) return std::nullopt;
  return decode_compiled(*position);
}

}  // namespace tarn::catalog
