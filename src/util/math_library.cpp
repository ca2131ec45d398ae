// The few entry points of libm the program calls, opened on first use: only
// charts, a progress line and the rounding-mode guards of the C++ library's
// long double conversions (which the program never makes) need them, and
// mapping and relocating libm cost every process about a tenth of its start.
// The library's own definitions are used, so every result is libm's exactly.
// A call to any other libm function links libm back into every process
// (nothing fails, start-up just slows): give it a forwarder here.
// Nothing asks for libm before calling it: it comes with the C library
// itself, so a process that runs at all can load it.
#include <cfenv>
#include <cmath>

#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libm.so.6", "libc6");

extern "C" {

double sqrt(double x) noexcept {
  TARN_FORWARD(sqrt);
  return real(x);
}

double trunc(double x) noexcept {
  TARN_FORWARD(trunc);
  return real(x);
}

double hypot(double x, double y) noexcept {
  TARN_FORWARD(hypot);
  return real(x, y);
}

void sincos(double x, double* sine, double* cosine) noexcept {
  TARN_FORWARD(sincos);
  real(x, sine, cosine);
}

long lround(double x) noexcept {
  TARN_FORWARD(lround);
  return real(x);
}

long long llround(double x) noexcept {
  TARN_FORWARD(llround);
  return real(x);
}

int fegetround() noexcept {
  TARN_FORWARD(fegetround);
  return real();
}

int fesetround(int mode) noexcept {
  TARN_FORWARD(fesetround);
  return real(mode);
}

}  // extern "C"
