// Numbers as a person reads them: digits grouped by thousands.
#pragma once

#include <string>

namespace tarn::view {

// "1,264", "-29", "3,171.44", "0.0476": whole numbers grouped, fractions of
// one to four decimals (two when the number is 1 or more), trailing zeros
// dropped.
std::string number_text(double value);

// The same with a sign always: "+1,150", "-20", "0".
std::string signed_number_text(double value);

}  // namespace tarn::view
