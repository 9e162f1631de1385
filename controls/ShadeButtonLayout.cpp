#include "controls/ShadeButtonLayout.h"

#include <algorithm>

int ShadeIconPlacement(int nRequested) {
  return nRequested == static_cast<int>(BS_LEFT) ? static_cast<int>(BS_LEFT) : static_cast<int>(BS_CENTER);
}

RECT ShadeIconBox(DWORD xHotspot, DWORD yHotspot, int nPlacement, int nLeftIndent, int nMargin, int nWindowWidth,
                  int nWindowHeight) {
  const int xHot = static_cast<int>(xHotspot);
  const int yHot = static_cast<int>(yHotspot);
  RECT box = {0, 0, 2 * xHot, 2 * yHot};
  int dx = 0;
  const int dy = std::max(0, nWindowHeight / 2 - yHot);
  if (ShadeIconPlacement(nPlacement) == static_cast<int>(BS_LEFT))
    dx = nMargin + nLeftIndent;
  else
    dx = std::max(0, nWindowWidth / 2 - xHot);
  box.left += dx;
  box.right += dx;
  box.top += dy;
  box.bottom += dy;
  return box;
}

RECT ShadeCaptionBox(const RECT& rcItem, int nMargin, bool bHasIcon, int nPlacement, const RECT& rcIconBox) {
  RECT caption = {rcItem.left + nMargin + 2, rcItem.top, rcItem.right - nMargin - 2, rcItem.bottom};
  if (!bHasIcon) return caption;
  if (nPlacement == static_cast<int>(BS_LEFT)) {
    caption.left += rcIconBox.right - rcIconBox.left;
  } else {
    caption.top = rcItem.top + rcIconBox.bottom;
    caption.bottom -= nMargin + 1;
  }
  return caption;
}

SIZE ShadeFocusLineHSize(int nWindowWidth, int nMargin) {
  return SIZE{std::max(1, nWindowWidth - 2 * nMargin - 1), 1};
}

SIZE ShadeFocusLineVSize(int nWindowHeight, int nMargin) {
  return SIZE{1, std::max(1, nWindowHeight - 2 * nMargin)};
}

bool ShadeFocusFramePlace(const RECT& rc, int nMargin, ShadeFocusFrame* pFrame) {
  if (nMargin <= 0) return false;
  const RECT inner = {rc.left + nMargin, rc.top + nMargin, rc.right - nMargin, rc.bottom - nMargin};
  pFrame->top = POINT{inner.left + 1, inner.top};
  pFrame->bottom = POINT{inner.left + 1, inner.bottom};
  pFrame->left = POINT{inner.left, inner.top + 1};
  pFrame->right = POINT{inner.right, inner.top + 1};
  return true;
}
