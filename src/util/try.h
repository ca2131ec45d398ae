// One-line propagation of a failure, for code that returns Error or
// Result<T>:
//
//   TRY(save(path));                         // returns save's error, if any
//   TRY_ASSIGN(auto config, load(path));     // declares `config` as load's value
//   TRY_ASSIGN(config, load(other_path));    // or assigns an existing variable
//
// `expression` is evaluated once. On failure the enclosing function returns
// the error unchanged (wrap it first where the caller needs context).
// TRY_ASSIGN is two statements, so it cannot stand alone as the body of an
// if or a loop.
#pragma once

#include <utility>

#include "util/error.h"

namespace tarn::try_detail {

inline Error error_of(Error error) { return error; }
template <class T>
Error error_of(const Result<T>& result) {
  return result.error();
}

}  // namespace tarn::try_detail

#define TRY(expression)                                                                      \
  do {                                                                                       \
    if (::tarn::Error tarn_try_error = ::tarn::try_detail::error_of(expression)) {           \
      return tarn_try_error;                                                                 \
    }                                                                                        \
  } while (false)

#define TARN_TRY_JOIN2(a, b) a##b
#define TARN_TRY_JOIN(a, b) TARN_TRY_JOIN2(a, b)
#define TARN_TRY_RESULT TARN_TRY_JOIN(tarn_try_result_, __LINE__)

#define TRY_ASSIGN(variable, expression)                                    \
  auto TARN_TRY_RESULT = (expression);                                      \
  if (!TARN_TRY_RESULT) return TARN_TRY_RESULT.error();                     \
  variable = std::move(*TARN_TRY_RESULT)
