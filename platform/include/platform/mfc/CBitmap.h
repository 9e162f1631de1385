// CBitmap: a bitmap object (HBITMAP), deleted with the CBitmap.
#pragma once

#include "platform/mfc/CGdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
 public:
  static CBitmap* FromHandle(HBITMAP hBitmap);
  operator HBITMAP() const { return reinterpret_cast<HBITMAP>(m_hObject); }

  // An HBITMAP converts to HGDIOBJ on Windows; the layer's handle types are distinct.
  using CGdiObject::Attach;
  BOOL Attach(HBITMAP hBitmap) { return CGdiObject::Attach(reinterpret_cast<HGDIOBJ>(hBitmap)); }

  // A bitmap in the format of pDC's device; give it a window or screen DC, not a memory DC.
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  // A bitmap of the program's resources (AfxGetResourceHandle).
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadBitmap(LPCTSTR lpszResourceName);
  int GetBitmap(BITMAP* pBitMap) const;
};
