// The rectangle calls of user32. As on Windows, the right and bottom edges lie outside a
// rectangle, and a rectangle with no area is empty. Defined here, constexpr, so that MFC's CRect
// builds on them in constant expressions too.
#pragma once

#include <algorithm>

#include "platform/win32/windef.h"

constexpr BOOL IsRectEmpty(const RECT* lprc) {
  return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

constexpr BOOL SetRectEmpty(LPRECT lprc) {
  if (lprc == nullptr) return FALSE;
  *lprc = RECT{0, 0, 0, 0};
  return TRUE;
}

// The common part of both; an empty rectangle (and FALSE) when they do not overlap.
constexpr BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  const RECT common{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                    std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (IsRectEmpty(&common)) return SetRectEmpty(lprcDst), FALSE;
  *lprcDst = common;
  return TRUE;
}

// The smallest rectangle that holds both; an empty one does not count. Both empty: an empty
// rectangle, and FALSE.
constexpr BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  const RECT a = *lprcSrc1;
  const RECT b = *lprcSrc2;
  if (IsRectEmpty(&a) && IsRectEmpty(&b)) return SetRectEmpty(lprcDst), FALSE;
  if (IsRectEmpty(&a)) {
    *lprcDst = b;
  } else if (IsRectEmpty(&b)) {
    *lprcDst = a;
  } else {
    *lprcDst = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
  }
  return TRUE;
}
