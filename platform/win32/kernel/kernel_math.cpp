#include <climits>
#include <cstdint>

#include "platform/win32/kernel/kernel.h"

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(nNumber) * nNumerator;
  const std::int64_t magnitude = product < 0 ? -product : product;
  const std::int64_t divisor = nDenominator < 0 ? -static_cast<std::int64_t>(nDenominator) : nDenominator;
  const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
  const bool negative = (product < 0) != (nDenominator < 0);
  const std::int64_t result = negative ? -rounded : rounded;
  if (result > INT_MAX || result < INT_MIN) return -1;
  return static_cast<int>(result);
}
