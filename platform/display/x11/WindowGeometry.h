// Screen rectangles as the backend's X windows take them. X has no empty windows, so a window's
// width and height are at least one pixel whatever rectangle the layer gives.
#pragma once

#include <algorithm>

#include "platform/win32/windef.h"

namespace platform::display::x11::detail {

inline bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline int widthOf(const RECT& r) { return std::max<int>(1, r.right - r.left); }
inline int heightOf(const RECT& r) { return std::max<int>(1, r.bottom - r.top); }

}  // namespace platform::display::x11::detail
