// CSize: a SIZE with MFC's constructors and arithmetic.
#pragma once

#include "platform/win32/windef.h"

// Lets a width and height pair be built, added, subtracted, negated and compared as one value,
// component by component; negative results are kept as they are.
class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
  constexpr CSize(SIZE size) : SIZE(size) {}
  constexpr CSize(POINT pt) : SIZE{pt.x, pt.y} {}

  constexpr void SetSize(int initCX, int initCY) { cx = initCX, cy = initCY; }
  // The comma chain ends in *this, which is what gets returned. s is a copy, so adding a size to
  // itself doubles both parts.
  constexpr CSize& operator+=(SIZE s) { return cx += s.cx, cy += s.cy, *this; }
  constexpr CSize& operator-=(SIZE s) { return cx -= s.cx, cy -= s.cy, *this; }
  constexpr CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  constexpr CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  constexpr CSize operator-() const { return CSize(-cx, -cy); }
  constexpr bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
};
