#include "platform/win32/crt/crt_rand.h"

#include <cstdint>

namespace platform::crt {
namespace {
// Each thread starts as if srand(1) had been called.
thread_local std::uint32_t t_seed = 1;
}  // namespace

int Rand() {
  t_seed = t_seed * RandMultiplier + RandIncrement;
  return static_cast<int>((t_seed >> 16) & 0x7FFF);
}

void Srand(unsigned int seed) { t_seed = seed; }

}  // namespace platform::crt
