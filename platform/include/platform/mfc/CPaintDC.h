// CPaintDC: the DC of one WM_PAINT. The constructor calls BeginPaint (clipped to the update
// region, erasing first when the region asks for it), the destructor EndPaint.
#pragma once

#include "platform/mfc/CDC.h"

class CWnd;

class CPaintDC : public CDC {
 public:
  PAINTSTRUCT m_ps{};

  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

 protected:
  HWND m_hWnd = nullptr;
};
