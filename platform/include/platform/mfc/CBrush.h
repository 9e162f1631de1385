// CBrush: a brush object (HBRUSH), deleted with the CBrush.
#pragma once

#include "platform/mfc/CGdiObject.h"

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

  static CBrush* FromHandle(HBRUSH hBrush);
  operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }

  BOOL CreateSolidBrush(COLORREF crColor);
};
