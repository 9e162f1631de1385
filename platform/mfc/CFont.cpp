#include "platform/mfc/CFont.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CDC.h"

CFont* CFont::FromHandle(HFONT hFont) { return platform::mfc::TempFont(hFont); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return AttachNew(reinterpret_cast<HGDIOBJ>(
      ::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                    nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename)));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  return AttachNew(reinterpret_cast<HGDIOBJ>(::CreateFontIndirectA(lpLogFont)));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONT logFont{};
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfHeight = nPointSize;
  for (int i = 0; lpszFaceName && lpszFaceName[i] && i < LF_FACESIZE - 1; ++i) {
    logFont.lfFaceName[i] = lpszFaceName[i];
  }
  return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  // lfHeight arrives in tenths of a point and becomes a character height in device pixels.
  const HDC hDC = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(hDC, LOGPIXELSY);
  if (!pDC) ::ReleaseDC(nullptr, hDC);
  LOGFONT logFont = *lpLogFont;
  const int tenths = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight;
  logFont.lfHeight = -::MulDiv(tenths, dpi, 720);
  return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
  return GetObject(static_cast<int>(sizeof(LOGFONT)), pLogFont);
}
