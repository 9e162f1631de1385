/*
 * Stores solid, blended and inverted pixels in a framebuffer. Fills are cut into visible runs by
 * the clip, and single pixels are tested against it, while blendAt relies on its caller for that.
 * Apart from inversion, colours pass through storable() last, so a monochrome target receives
 * black or white even after blending.
 */
#include "platform/win32/gdi/RasterTarget.h"

namespace platform::gdi {

std::uint32_t RasterTarget::storable(std::uint32_t pixel) const {
  if (!m_monochrome) return pixel | 0xFF000000u;
  // A monochrome bitmap keeps only black and white: nearest by luminance.
  const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  // The weights add up to 1000, which avoids a division: pure green gives 149685 and turns white,
  // pure red gives 76245 and turns black.
  return (r * 299 + g * 587 + b * 114) >= 128u * 1000u ? 0xFFFFFFFFu : 0xFF000000u;
}

void RasterTarget::fillRect(const RECT& area, std::uint32_t pixel) {
  const std::uint32_t value = storable(pixel);
  forEachSpan(area, [&](int y, int x0, int x1) {
    std::fill(&m_surface.at(x0, y), &m_surface.at(x0, y) + (x1 - x0), value);
  });
}

void RasterTarget::setPixel(int x, int y, std::uint32_t pixel) {
  if (isVisible(x, y)) m_surface.at(x, y) = storable(pixel);
}

std::uint32_t BlendOver(std::uint32_t dest, std::uint32_t source, unsigned alpha) {
  if (alpha >= 255) return source | 0xFF000000u;
  if (alpha == 0) return dest;
  const unsigned inverse = 255 - alpha;
  auto mix = [&](int shift) {
    const unsigned s = (source >> shift) & 0xFF, d = (dest >> shift) & 0xFF;
    return ((s * alpha + d * inverse + 127) / 255) << shift;
  };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

void RasterTarget::blendAt(int x, int y, std::uint32_t pixel, unsigned coverage) {
  std::uint32_t& dest = m_surface.at(x, y);
  dest = storable(BlendOver(dest, pixel, coverage));
}

void RasterTarget::invertPixel(int x, int y) {
  if (!isVisible(x, y)) return;
  std::uint32_t& dest = m_surface.at(x, y);
  dest = (dest ^ 0x00FFFFFFu) | 0xFF000000u;
}

}  // namespace platform::gdi
