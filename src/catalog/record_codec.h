// A compact text form of one operation. The program carries every operation
// in this form, written when it is built, and decodes only the ones a run
// needs: far cheaper than deriving the catalog from the route document.
//
// The form keeps everything that tells two records apart: field values,
// key order, and which objects are records and which are plain.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/operation.h"

namespace tarn::catalog {

std::string encode_record(const Operation& operation);

// nullopt when `text` is not a whole record written by encode_record.
std::optional<Operation> decode_record(std::string_view text);

}  // namespace tarn::catalog
