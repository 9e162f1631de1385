#include "platform/win32/crt/crt_string.h"

namespace platform::crt {
namespace {
unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
}  // namespace

int Stricmp(const char* a, const char* b) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  while (*pa != 0 && AsciiLower(*pa) == AsciiLower(*pb)) {
    ++pa;
    ++pb;
  }
  return static_cast<int>(AsciiLower(*pa)) - static_cast<int>(AsciiLower(*pb));
}

}  // namespace platform::crt
