/*
 * Wraps a device context: most methods pass straight to the Win32 call of the same name. Drawing
 * and setters use m_hDC, while most queries use m_hAttribDC; Attach and Detach set and clear the
 * two together. The object owns the DC it holds and deletes it when destroyed, unless Detach has
 * taken it away first. The SelectObject overloads return temporary wrappers from the per-thread
 * maps.
 */
#include "platform/mfc/CDC.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CBitmap.h"
#include "platform/mfc/CBrush.h"
#include "platform/mfc/CFont.h"
#include "platform/mfc/CGdiObject.h"

namespace {

// Lets a caller pass no source DC: a null pointer becomes a null handle instead of being
// dereferenced.
HDC handleOf(const CDC* dc) { return dc ? dc->m_hDC : nullptr; }

}  // namespace

CDC::~CDC() {
  // Temporary wrappers arrive here with their handle already cleared, so a DC that was only
  // borrowed is not deleted.
  if (m_hDC) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC) { return platform::mfc::TempDC(hDC); }

BOOL CDC::Attach(HDC hDC) {
  // Refuses to replace a DC already held, which would otherwise lose its only owner. The refused
  // handle stays with the caller.
  if (m_hDC || !hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  const HDC hDC = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return hDC;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach runs first, so the object no longer holds the handle when the DC goes and the
  // destructor will not delete it again.
  return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  const HDC hDC = ::CreateCompatibleDC(handleOf(pDC));
  if (Attach(hDC)) return TRUE;
  // Reached with a handle when this object already held a DC. The new one is deleted so that it
  // does not leak, and the old one stays attached.
  if (hDC) ::DeleteDC(hDC);
  return FALSE;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  if (!pObject) return nullptr;
  // Returns the object that was selected before, for the caller to select back. The wrapper lasts
  // only until the current dispatch ends, or until idle time outside one, so code that restores
  // later should keep the handle instead. The typed overloads below work the same way.
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CFont* CDC::SelectObject(CFont* pFont) {
  if (!pFont) return nullptr;
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject)));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  if (!pBitmap) return nullptr;
  return CBitmap::FromHandle(reinterpret_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  if (!pBrush) return nullptr;
  return CBrush::FromHandle(reinterpret_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject)));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  const HGDIOBJ stock = ::GetStockObject(nIndex);
  // The stock object is checked first, so an unknown index leaves the DC's selection unchanged.
  return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // An opaque ExtTextOut of no text fills the rectangle with the background colour, which is why
  // the DC keeps clr as its background colour afterwards.
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // The right and bottom edges are exclusive: x = 10 with cx = 20 gives right = 30 and fills
  // columns 10 to 29.
  const RECT rect{x, y, x + cx, y + cy};
  FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  // Turns edges into a width and height; lpRect is read without a null check.
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
             clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  // The bottom-right colour gets the two shared corners. For a 10 by 5 frame at 0,0 the top line
  // covers x 0 to 8 and the left line y 0 to 3, then the right line fills x = 9 for y 0 to 4 and
  // the bottom line y = 4 for x 0 to 9. The DC's background colour is clrBottomRight afterwards.
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
  return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags);
}

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
  // Passes the stored length, so the text is not measured by looking for its terminator.
  return DrawText(str, str.GetLength(), lpRect, nFormat);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
  return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  // Starts at zero because the call's result is not checked: a failure that writes nothing yields
  // an empty size.
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(m_hAttribDC, lpszString, nCount, &size);
  return CSize(size);
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC, lpMetrics); }

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
BOOL CDC::DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }

BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush) {
  // The image type is added here, so callers pass only the state flags. The icon travels in the
  // LPARAM meant for the image data, and no drawing callback is given.
  return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hIcon), 0, pt.x, pt.y, size.cx,
                      size.cy, nFlags | DST_ICON);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, CBrush* pBrush) {
  // Without a brush object a null brush handle is passed on.
  return DrawState(pt, size, hIcon, nFlags, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP hBitmap, UINT nFlags, HBRUSH hBrush) {
  return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hBitmap), 0, pt.x, pt.y, size.cx,
                      size.cy, nFlags | DST_BITMAP);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  // A null pSrcDC is allowed, as for raster operations that need no source, such as PATCOPY.
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, handleOf(pSrcDC), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, handleOf(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight,
                      dwRop);
}

// Reads from the drawing DC, unlike the other queries, which ask the attribute DC.
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
