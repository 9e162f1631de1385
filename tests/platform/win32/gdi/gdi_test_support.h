// Small fixtures for pixel tests of the drawing layer: a memory DC with a colour bitmap, and
// helpers that read its pixels and find where something was drawn.
#pragma once

#include <optional>

#include "platform/win32/gdi/surface.h"
#include "platform/win32/windows.h"

namespace gdi_test {

// A memory DC holding a w x h colour bitmap filled with `background`; restores and deletes
// everything when it goes.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF background = RGB(255, 255, 255))
      : m_width(width), m_height(height), m_background(background) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(nullptr, width, height);
    m_old = SelectObject(m_dc, m_bitmap);
    clear(background);
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return m_dc; }
  HBITMAP bitmap() const { return m_bitmap; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  COLORREF background() const { return m_background; }
  const platform::gdi::Surface& surface() const { return *platform::gdi::SurfaceOfDC(m_dc); }

  void clear(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, m_width, m_height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
  }
  // The pixel's colour as a COLORREF, read straight from the bitmap.
  COLORREF at(int x, int y) const {
    const std::uint32_t p = surface().at(x, y);
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
  }
  // The bounding box of every pixel that differs from the background, or nothing.
  std::optional<RECT> inkBounds() const { return inkBounds(RECT{0, 0, m_width, m_height}); }
  std::optional<RECT> inkBounds(const RECT& within) const {
    std::optional<RECT> box;
    for (int y = within.top; y < within.bottom; ++y) {
      for (int x = within.left; x < within.right; ++x) {
        if (at(x, y) == m_background) continue;
        if (!box) box = RECT{x, y, x + 1, y + 1};
        box->left = std::min<LONG>(box->left, x);
        box->top = std::min<LONG>(box->top, y);
        box->right = std::max<LONG>(box->right, x + 1);
        box->bottom = std::max<LONG>(box->bottom, y + 1);
      }
    }
    return box;
  }
  int countOf(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < m_height; ++y) {
      for (int x = 0; x < m_width; ++x) n += at(x, y) == color;
    }
    return n;
  }

 private:
  int m_width;
  int m_height;
  COLORREF m_background;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

// A font selected into a DC for the scope.
class ScopedFont {
 public:
  ScopedFont(HDC dc, int height, int weight, const char* face, BYTE quality = ANTIALIASED_QUALITY,
             BOOL italic = FALSE, BOOL underline = FALSE)
      : m_dc(dc) {
    m_font = CreateFontA(height, 0, 0, 0, weight, italic, underline, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, face);
    m_old = SelectObject(dc, m_font);
  }
  ~ScopedFont() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_font);
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  HFONT font() const { return m_font; }

 private:
  HDC m_dc;
  HFONT m_font = nullptr;
  HGDIOBJ m_old = nullptr;
};

inline TEXTMETRICA MetricsOf(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return tm;
}

}  // namespace gdi_test
