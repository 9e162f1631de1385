/*
 * Creates solid brushes for a CBrush to hold, and wraps foreign brush handles temporarily.
 */
#include "platform/mfc/CBrush.h"

#include "platform/mfc/AfxState.h"

CBrush* CBrush::FromHandle(HBRUSH hBrush) { return platform::mfc::TempBrush(hBrush); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
  return AttachNew(reinterpret_cast<HGDIOBJ>(::CreateSolidBrush(crColor)));
}
