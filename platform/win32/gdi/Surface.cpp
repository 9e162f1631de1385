/*
 * Allocates a framebuffer filled with one pixel value; negative sizes count as zero.
 */
#include "platform/win32/gdi/surface.h"

#include <algorithm>

namespace platform::gdi {

Surface::Surface(int w, int h, std::uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), fill) {}

}  // namespace platform::gdi
