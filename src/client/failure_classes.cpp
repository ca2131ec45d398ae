#include "client/failure_classes.h"

#include <array>

namespace tarn {

namespace {

struct FailureClass {
  std::string_view code;
  int exit_status;
  std::array<int, 2> http_statuses;  // 0 where the class has fewer
  bool never_retryable = false;      // whatever the status says
};

// clang-format off
constexpr FailureClass kFailureClasses[] = {
    {"invalid_input",        2,                   {400, 422}},
    {"unauthenticated",      3,                   {401, 0}},
    {"forbidden",            4,                   {403, 0}},
    {"not_found",            5,                   {404, 0}},
    {"conflict",             6,                   {409, 412}},
    {"rate_limited",         7,                   {429, 0}},
    {"unavailable",          kGeneralFailureExit, {503, 0}},
    // A write that may or may not have taken effect must be inspected
    // before it is repeated; a reused idempotency key with other input
    // fails the same way every time.
    {"outcome_unknown",      kGeneralFailureExit, {0, 0},     true},
    {"idempotency_conflict", kGeneralFailureExit, {0, 0},     true},
};
// clang-format on

const FailureClass* class_of_status(int status) {
  if (status == 0) return nullptr;
  for (const FailureClass& c : kFailureClasses) {
    if (c.http_statuses[0] == status || c.http_statuses[1] == status) return &c;
  }
  return nullptr;
}

const FailureClass* class_of_code(std::string_view code) {
  for (const FailureClass& c : kFailureClasses) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

}  // namespace

std::string_view code_of_status(int status) {
  const FailureClass* c = class_of_status(status);
  return c != nullptr ? c->code : kServiceErrorCode;
}

int exit_status_of(int http_status, std::string_view code) {
  // A status whose class shares the general exit status leaves the choice
  // to the code: a 503 carrying the service's own "not_found" exits 5.
  if (const FailureClass* c = class_of_status(http_status); c != nullptr && c->exit_status != kGeneralFailureExit) {
    return c->exit_status;
  }
  const FailureClass* c = class_of_code(code);
  return c != nullptr ? c->exit_status : kGeneralFailureExit;
}

bool retryable_status(int status) { return status == 429 || status >= 500; }

bool retryable(int http_status, std::string_view code) {
  const FailureClass* c = class_of_code(code);
  return retryable_status(http_status) && (c == nullptr || !c->never_retryable);
}

}  // namespace tarn
