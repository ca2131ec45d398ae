// Runs a function on a thread with a small stack, for tests that show an
// operation does not depend on the stack size (header only; not part of
// the program).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tarn::testing {

// Runs `work` to its end on a new thread whose stack is `stack_bytes`.
// Returns false when the thread could not be started.
inline bool run_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  pthread_t thread{};
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ok = ok && pthread_create(&thread, &attr, body, &work) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

}  // namespace tarn::testing
