// The plain print form of a JSON value, as it goes into a multipart form
// field or a message: texts as they are, numbers in the shortest form with
// an exponent from a magnitude of one million or below 0.0001 ("1e+06"),
// true and false, "<nil>" for null, lists and objects as compact JSON.
#pragma once

#include <string>

#include "json/value.h"

namespace tarn::json {

std::string plain_text(const Value& value);

// A number alone in that form.
std::string plain_number(double n);

}  // namespace tarn::json
