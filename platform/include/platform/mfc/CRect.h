// CRect: a RECT with MFC's helpers. Like Windows' rectangle functions, the right and bottom edges
// lie outside the rectangle (PtInRect), and a rectangle with no area counts as empty.
#pragma once

#include <algorithm>

#include "platform/mfc/CPoint.h"
#include "platform/mfc/CSize.h"
#include "platform/win32/user/rect.h"
#include "platform/win32/windef.h"

// Adds measuring, moving, resizing and set operations to a RECT without any data of its own, so a
// CRect can be handed to code that takes a RECT pointer. Only the four edges are stored; width,
// height and centre are worked out on each call. Nothing forces left below right or top below
// bottom, so code that may produce swapped edges calls NormalizeRect before relying on sizes or
// hit tests. The resizing overloads all end in the four-value InflateRect, and the operators are
// built on the named methods.
class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& rc) : RECT(rc) {}
  // A null pointer gives the all-zero rectangle here, whereas CopyRect and EqualRect read through
  // their pointer and need a real one.
  constexpr CRect(LPCRECT rc) : RECT(rc ? *rc : RECT{0, 0, 0, 0}) {}
  constexpr CRect(POINT pt, SIZE size) : RECT{pt.x, pt.y, pt.x + size.cx, pt.y + size.cy} {}
  constexpr CRect(POINT topLeft, POINT bottomRight)
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return CSize(Width(), Height()); }
  constexpr CPoint TopLeft() const { return CPoint(left, top); }
  constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  constexpr operator LPRECT() { return this; }
  constexpr operator LPCRECT() const { return this; }

  constexpr BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // Stricter than IsRectEmpty: {5, 5, 5, 9} has no area and is empty, but it is not null.
  constexpr BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  constexpr BOOL PtInRect(POINT pt) const {
    return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
  }

  constexpr void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // The cast picks RECT's own assignment. Assigning to *this would call operator= below, which
  // calls CopyRect again without end.
  constexpr void CopyRect(LPCRECT src) { *static_cast<RECT*>(this) = *src; }
  constexpr BOOL EqualRect(LPCRECT rc) const {
    return left == rc->left && top == rc->top && right == rc->right && bottom == rc->bottom;
  }

  constexpr void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
  constexpr void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  constexpr void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
  constexpr void InflateRect(LPCRECT rc) { InflateRect(rc->left, rc->top, rc->right, rc->bottom); }
  constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  constexpr void DeflateRect(SIZE s) { DeflateRect(s.cx, s.cy); }
  // Each value moves its edge inward: {0, 0, 10, 10} deflated by 1, 2, 3, 4 becomes {1, 2, 7, 6}.
  // Nothing stops at zero size, so larger amounts make the edges cross.
  constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  constexpr void DeflateRect(LPCRECT rc) { DeflateRect(rc->left, rc->top, rc->right, rc->bottom); }

  constexpr void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  constexpr void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
  constexpr void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // Keeps the size: {10, 10, 30, 20} moved to (0, 5) shifts by (-10, -5) and becomes {0, 5, 20,
  // 15}.
  constexpr void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }

  constexpr void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  constexpr BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
  constexpr BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }

  constexpr CRect& operator=(const RECT& rc) { return CopyRect(&rc), *this; }
  constexpr bool operator==(const RECT& rc) const { return EqualRect(&rc); }
  constexpr CRect& operator+=(POINT pt) { return OffsetRect(pt), *this; }
  constexpr CRect& operator-=(POINT pt) { return OffsetRect(-pt.x, -pt.y), *this; }
  constexpr CRect operator+(POINT pt) const {
    CRect r(*this);
    return r += pt;
  }
  constexpr CRect operator-(POINT pt) const {
    CRect r(*this);
    return r -= pt;
  }
  constexpr CRect& operator&=(const RECT& rc) {
    // The left operand is copied first because *this receives the result and would otherwise be
    // input and output at once.
    const CRect a(*this);
    IntersectRect(&a, &rc);
    return *this;
  }
  constexpr CRect& operator|=(const RECT& rc) {
    const CRect a(*this);
    UnionRect(&a, &rc);
    return *this;
  }
  constexpr CRect operator&(const RECT& rc) const {
    CRect r;
    r.IntersectRect(this, &rc);
    return r;
  }
  constexpr CRect operator|(const RECT& rc) const {
    CRect r;
    r.UnionRect(this, &rc);
    return r;
  }
};
