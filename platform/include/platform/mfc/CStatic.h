// CStatic: the STATIC control (text, SS_BITMAP and SS_ICON pictures, SS_NOTIFY clicks).
#pragma once

#include "platform/mfc/CWnd.h"

class CStatic : public CWnd {
 public:
  CStatic() = default;

  BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

  // STM_SETIMAGE / STM_GETIMAGE. SetBitmap returns the previous bitmap, which the caller owns.
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};
