/*
 * Creates or loads bitmaps with the Win32 calls and passes each new handle to AttachNew, whose
 * result tells the caller whether it worked.
 */
#include "platform/mfc/CBitmap.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/resources/resources.h"

// The wrapper is temporary, so it must not be kept beyond the current dispatch.
CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return platform::mfc::TempBitmap(hBitmap); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return AttachNew(
      reinterpret_cast<HGDIOBJ>(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight)));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return AttachNew(reinterpret_cast<HGDIOBJ>(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits)));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return GetObject(static_cast<int>(sizeof(BITMAP)), pBitMap); }

// The number travels in the pointer itself, so the name passed on is not readable text.
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
  return AttachNew(reinterpret_cast<HGDIOBJ>(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName)));
}
