// CPoint: a POINT with MFC's constructors and arithmetic.
#pragma once

#include "platform/win32/windef.h"

class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int initX, int initY) : POINT{initX, initY} {}
  constexpr CPoint(POINT pt) : POINT(pt) {}
  constexpr CPoint(SIZE size) : POINT{size.cx, size.cy} {}
  // A point packed into a message's LPARAM: signed x in the low word, signed y in the high word.
  constexpr explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}

  constexpr void Offset(int dx, int dy) { x += dx, y += dy; }
  constexpr void Offset(POINT pt) { Offset(pt.x, pt.y); }
  constexpr void SetPoint(int initX, int initY) { x = initX, y = initY; }

  constexpr CPoint& operator+=(POINT pt) { return Offset(pt), *this; }
  constexpr CPoint& operator-=(POINT pt) { return Offset(-pt.x, -pt.y), *this; }
  constexpr CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  constexpr CPoint operator-(POINT pt) const { return CPoint(x - pt.x, y - pt.y); }
  constexpr CPoint operator-() const { return CPoint(-x, -y); }
  constexpr bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
};
