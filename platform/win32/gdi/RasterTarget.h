// Where a drawing call lands: a framebuffer, the clip in its pixels, and whether it is a
// monochrome bitmap (then every stored colour becomes black or white). All coordinates here are
// device pixels; the DC has already applied its origin.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/win32/gdi/surface.h"

namespace platform::gdi {

class RasterTarget {
 public:
  RasterTarget(Surface& surface, Region clip, bool monochrome)
      : m_surface(surface), m_clip(std::move(clip)), m_monochrome(monochrome) {}

  Surface& surface() { return m_surface; }
  const Region& clip() const { return m_clip; }
  bool isMonochrome() const { return m_monochrome; }

  // The colour as this target stores it: opaque, and black or white on a monochrome bitmap.
  std::uint32_t storable(std::uint32_t pixel) const;

  // Calls span(y, x0, x1) for every visible run [x0, x1) of `area`, row by row within each clip
  // rectangle.
  template <class Span>
  void forEachSpan(const RECT& area, Span&& span) const {
    for (const RECT& c : m_clip.rects()) {
      const LONG left = std::max(area.left, c.left), right = std::min(area.right, c.right);
      const LONG top = std::max(area.top, c.top), bottom = std::min(area.bottom, c.bottom);
      if (left >= right || top >= bottom) continue;
      for (LONG y = top; y < bottom; ++y) span(static_cast<int>(y), static_cast<int>(left), static_cast<int>(right));
    }
  }

  bool isVisible(int x, int y) const { return m_clip.contains(POINT{x, y}); }
  void fillRect(const RECT& area, std::uint32_t pixel);
  void setPixel(int x, int y, std::uint32_t pixel);
  // Mixes `pixel` over the destination with coverage 0..255 (already clipped by the caller).
  void blendAt(int x, int y, std::uint32_t pixel, unsigned coverage);
  // Inverts the colour of one pixel (focus rectangles), clipped.
  void invertPixel(int x, int y);

 private:
  Surface& m_surface;
  Region m_clip;
  bool m_monochrome;
};

// Straight-alpha "over" of one channel-packed pixel onto an opaque one, with extra coverage.
std::uint32_t BlendOver(std::uint32_t dest, std::uint32_t source, unsigned alpha);

}  // namespace platform::gdi
