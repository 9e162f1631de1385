// The drawing layer's meeting point with the window layer: framebuffers, clip regions and device
// contexts that draw onto a framebuffer through an origin and a clip. Not part of the Win32 surface
// that the program sees.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/windef.h"

namespace platform::gdi {

// A 32-bit framebuffer of top-down rows, one pixel 0xAARRGGBB per element. The window layer keeps
// one per top-level window; bitmaps selected into memory DCs are surfaces too.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row from the top

  Surface() = default;
  Surface(int w, int h, std::uint32_t fill = 0);
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A set of pixels as disjoint rectangles: the window layer's update regions and a DC's clip.
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);

  bool isEmpty() const { return m_rects.empty(); }
  const std::vector<RECT>& rects() const { return m_rects; }
  RECT bounds() const;  // all zero when empty
  bool contains(POINT pt) const;
  bool intersects(const RECT& rect) const;

  void unite(const RECT& rect);
  void unite(const Region& other);
  void subtract(const RECT& rect);
  void subtract(const Region& other);
  void intersect(const RECT& rect);
  void intersect(const Region& other);
  void offset(int dx, int dy);
  void clear() { m_rects.clear(); }

 private:
  std::vector<RECT> m_rects;
};

// A DC whose logical (0, 0) lies at `origin` in `target`'s pixels and whose drawing is clipped to
// `clip` (in target pixels) and to the target's bounds. The window layer makes these for
// GetDC/BeginPaint; the target must outlive the DC. Released with ReleaseSurfaceDC.
HDC CreateSurfaceDC(Surface& target, POINT origin, const Region& clip);
void ReleaseSurfaceDC(HDC dc);

// GDI objects made from decoded pictures, for the resource loaders; each takes `pixels` over (a
// temporary passed in is not copied) and belongs to the caller (DestroyIcon / DeleteObject).
// A 32-bit icon with its alpha (straight, not premultiplied; hot spot at the centre).
HICON CreateIconFromSurface(Surface pixels);
// The same for an icon loaded from a resource that holds it at several sizes: drawn at another size
// than its own, it shows the resource's image for that size (as Windows does for shared icons).
// `imageAt` gives that image, scaled to exactly cx x cy, or nothing.
// `imageSizes` lists the sizes the resource holds, for GetIconImages.
using IconImageAt = std::function<std::optional<Surface>(int cx, int cy)>;
HICON CreateIconFromSurface(Surface pixels, IconImageAt imageAt, std::vector<SIZE> imageSizes = {});
// A device bitmap.
HBITMAP CreateBitmapFromSurface(Surface pixels);

// The surface a DC draws on (null for an invalid handle), for tests and for presenting.
Surface* SurfaceOfDC(HDC dc);

// Writes a picture as an 8-bit PNG (RGB, or RGBA when `keepAlpha`), for tests and for looking at
// results; false when the file cannot be written.
bool WritePng(const Surface& surface, const char* path, bool keepAlpha = false);
// The same for whatever a DC draws on (its window framebuffer or selected bitmap) and for a bitmap.
bool WriteDCPng(HDC dc, const char* path);
bool WriteBitmapPng(HBITMAP bitmap, const char* path);

// The pixels of a bitmap (null for an invalid handle); valid until the bitmap is deleted.
Surface* SurfaceOfBitmap(HBITMAP bitmap);
// A copy of an icon's picture (straight alpha), e.g. for a window manager's icon; false for an
// invalid handle.
bool GetIconSurface(HICON icon, Surface& out);
// Every picture of an icon, for a window manager that picks the size it shows: the resource's
// image at each size it holds, or the icon's one picture. The pictures are the icon's own, shared
// rather than copied, and stay valid while `out` holds them. False for an invalid handle.
bool GetIconImages(HICON icon, std::vector<std::shared_ptr<const Surface>>& out);

// The screen size that GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) and GetDeviceCaps(HORZRES/VERTRES)
// report; the display backend sets it when it knows the screen.
void SetScreenSize(int width, int height);

// The screen's resolution in dots per inch as a DPI-aware program sees it: GetDeviceCaps
// LOGPIXELSX/Y, the system metrics, and the stock and system fonts follow it. The display backend
// sets it with the screen (96 until then, and for values below 96). Like Windows' system DPI it is
// meant to stay as it is once windows and fonts exist: what was made before a change keeps its size.
void SetScreenDpi(int dpi);
int ScreenDpi();
// A length given for 96 DPI, at the screen's resolution (MulDiv's rounding).
int ScaleToScreenDpi(int lengthAt96);
// The character height (a negative lfHeight) of a font of `points` at the screen's resolution.
int FontHeightForPoints(int points);

}  // namespace platform::gdi
