// Pictures onto DCs: DIBs with SetDIBitsToDevice, and DC-to-DC copies with BitBlt, StretchBlt
// and AlphaBlend.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/formats/dib.h"
#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/HandleTable.h"

using namespace platform::gdi;

namespace {

// Reads pixels of a packed DIB with BI_RGB rows and an optional colour table, through the picture
// readers' DIB decoder; the screen takes every pixel opaque.
class DibReader {
 public:
  explicit DibReader(const BITMAPINFO& info)
      : m_bpp(info.bmiHeader.biBitCount),
        m_stride(platform::rc::RowStride(static_cast<std::size_t>(info.bmiHeader.biWidth), m_bpp)) {
    if (m_bpp <= 8) {
      const DWORD used = info.bmiHeader.biClrUsed;
      const DWORD count = std::min<DWORD>(used ? used : (1u << m_bpp), 256u);
      m_palette =
          platform::rc::ReadDibPalette(reinterpret_cast<const BYTE*>(&info) + info.bmiHeader.biSize, count);
    }
  }

  static bool supports(const BITMAPINFOHEADER& h) {
    const WORD bpp = h.biBitCount;
    return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biCompression == BI_RGB && h.biWidth > 0 &&
           h.biHeight != 0 && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
  }

  std::size_t stride() const { return m_stride; }

  // The pixel in column x of the memory row starting at `row`.
  std::uint32_t pixel(const BYTE* row, int x) const {
    return 0xFF000000u | platform::rc::DibPixel(row, x, m_bpp, m_palette);
  }

 private:
  int m_bpp;
  std::size_t m_stride = 0;
  std::vector<std::uint32_t> m_palette;
};

// How a source pixel becomes a destination pixel between colour and monochrome bitmaps:
// monochrome to colour takes the destination's text (black) and background (white) colours;
// colour to monochrome makes the source's background colour white and everything else black.
class PixelConversion {
 public:
  PixelConversion(DeviceContext& dest, DeviceContext& src) {
    m_monoToColor = src.isMonochrome() && !dest.isMonochrome();
    m_colorToMono = !src.isMonochrome() && dest.isMonochrome();
    m_text = PixelFromColor(dest.state().textColor);
    m_back = PixelFromColor(dest.state().bkColor);
    m_srcBack = PixelFromColor(src.state().bkColor) & 0xFFFFFFu;
  }
  std::uint32_t operator()(std::uint32_t p) const {
    if (m_monoToColor) return (p & 0xFFFFFFu) ? m_back : m_text;
    if (m_colorToMono) return (p & 0xFFFFFFu) == m_srcBack ? 0xFFFFFFFFu : 0xFF000000u;
    return p;
  }

 private:
  bool m_monoToColor = false;
  bool m_colorToMono = false;
  std::uint32_t m_text = 0, m_back = 0, m_srcBack = 0;
};

// The source rectangle of a copy, clipped to its surface. A copy within one surface reads a
// snapshot taken before it writes, so that it reads the pixels as they were; a copy from another
// surface reads that surface in place, sparing a copy of what may be a whole window.
class SourceBlock {
 public:
  SourceBlock(const Surface& s, RECT r, bool snapshot) : m_surface(&s), m_stride(s.width) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, s.width);
    r.bottom = std::min<LONG>(r.bottom, s.height);
    if (r.left >= r.right || r.top >= r.bottom) return;
    m_area = r;
    if (!snapshot) return;
    m_copy.reserve(static_cast<std::size_t>(r.right - r.left) * (r.bottom - r.top));
    for (LONG y = r.top; y < r.bottom; ++y) {
      const auto first =
          s.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * s.width + r.left);
      m_copy.insert(m_copy.end(), first, first + (r.right - r.left));
    }
    m_surface = nullptr;
  }
  bool contains(int x, int y) const {
    return x >= m_area.left && x < m_area.right && y >= m_area.top && y < m_area.bottom;
  }
  std::uint32_t at(int x, int y) const {
    if (m_surface) return m_surface->pixels[static_cast<std::size_t>(y) * m_stride + x];
    return m_copy[static_cast<std::size_t>(y - m_area.top) * (m_area.right - m_area.left) +
                  (x - m_area.left)];
  }

 private:
  RECT m_area{};
  const Surface* m_surface;  // read in place, or null when the snapshot stands in for it
  std::size_t m_stride;
  std::vector<std::uint32_t> m_copy;
};

struct BlitPair {
  std::shared_ptr<DeviceContext> dest;
  std::shared_ptr<DeviceContext> src;

  // The source rectangle `r` (device pixels) as the copy reads it.
  SourceBlock source(RECT r) const {
    return SourceBlock(*src->surface(), r, src->surface() == dest->surface());
  }
};

bool Resolve(HDC dest, HDC src, BlitPair& pair) {
  pair.dest = FindDC(dest);
  pair.src = FindDC(src);
  return pair.dest && pair.src && pair.dest->surface() && pair.src->surface();
}

// The destination rectangle of a copy, kept in range whatever the caller passed.
RECT DeviceArea(POINT at, long long width, long long height) {
  return RECT{at.x, at.y, DeviceContext::Saturate(at.x, width), DeviceContext::Saturate(at.y, height)};
}

unsigned Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Premultiplied "source over" with an extra constant alpha, per channel including alpha.
std::uint32_t BlendPremultiplied(std::uint32_t dest, std::uint32_t src, unsigned constant, bool perPixel) {
  const unsigned srcAlpha = perPixel ? Channel(src, 24) * constant / 255 : constant;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    const unsigned s = shift == 24 ? (perPixel ? Channel(src, 24) : 255) * constant / 255
                                   : Channel(src, shift) * constant / 255;
    const unsigned d = Channel(dest, shift);
    out |= std::min(255u, s + d * (255 - srcAlpha) / 255) << shift;
  }
  return out;
}

}  // namespace

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colorUse) {
  auto context = FindDC(dc);
  if (!context || !bits || !info || colorUse != DIB_RGB_COLORS || !DibReader::supports(info->bmiHeader))
    return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int dibWidth = h.biWidth;
  const int dibHeight = std::abs(h.biHeight);
  const bool bottomUp = h.biHeight > 0;
  if (startScan >= static_cast<UINT>(dibHeight)) return 0;
  const UINT lines = std::min<UINT>(scanLines, static_cast<UINT>(dibHeight) - startScan);
  const DibReader reader(*info);
  const auto* bytes = static_cast<const BYTE*>(bits);
  const int w = static_cast<int>(std::min<DWORD>(width, 1u << 29));
  const int hgt = static_cast<int>(std::min<DWORD>(height, 1u << 29));

  RasterTarget target = context->target();
  const POINT origin = context->toDevice(xDest, yDest);
  target.forEachSpan(DeviceArea(origin, w, hgt), [&](int y, int x0, int x1) {
    const int dy = y - origin.y;
    // A bottom-up DIB counts source rows from its lower-left corner, a top-down one from the top;
    // scan line s is the s-th row of that count and sits at row s - startScan of `bits`.
    const int scan = bottomUp ? ySrc + (hgt - 1 - dy) : ySrc + dy;
    if (scan < static_cast<int>(startScan) || scan >= static_cast<int>(startScan + lines)) return;
    const BYTE* row = bytes + static_cast<std::size_t>(scan - static_cast<int>(startScan)) * reader.stride();
    for (int x = x0; x < x1; ++x) {
      const int sx = xSrc + (x - origin.x);
      if (sx < 0 || sx >= dibWidth) continue;
      target.surface().at(x, y) = target.storable(reader.pixel(row, sx));
    }
  });
  return static_cast<int>(lines);
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop) {
  BlitPair pair;
  if (rop != SRCCOPY || !Resolve(dest, src, pair)) return FALSE;
  if (cx <= 0 || cy <= 0) return TRUE;
  const POINT d = pair.dest->toDevice(x, y), s = pair.src->toDevice(xSrc, ySrc);
  const SourceBlock block = pair.source(DeviceArea(s, cx, cy));
  const PixelConversion convert(*pair.dest, *pair.src);
  RasterTarget target = pair.dest->target();
  Surface& out = target.surface();
  target.forEachSpan(DeviceArea(d, cx, cy), [&](int py, int x0, int x1) {
    const int sy = py - d.y + s.y;
    for (int px = x0; px < x1; ++px) {
      const int sx = px - d.x + s.x;
      if (block.contains(sx, sy)) out.at(px, py) = convert(block.at(sx, sy));
    }
  });
  return TRUE;
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  BlitPair pair;
  if (rop != SRCCOPY || !Resolve(dest, src, pair)) return FALSE;
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return FALSE;
  const POINT d = pair.dest->toDevice(xDest, yDest), s = pair.src->toDevice(xSrc, ySrc);
  const SourceBlock block = pair.source(DeviceArea(s, wSrc, hSrc));
  const PixelConversion convert(*pair.dest, *pair.src);
  const bool average = pair.dest->state().stretchMode == HALFTONE;
  RasterTarget target = pair.dest->target();
  Surface& out = target.surface();
  target.forEachSpan(DeviceArea(d, wDest, hDest), [&](int py, int x0, int x1) {
    const long long dy = py - d.y;
    const int syBegin = s.y + static_cast<int>(dy * hSrc / hDest);
    const int syEnd = std::max(syBegin + 1, s.y + static_cast<int>((dy + 1) * hSrc / hDest));
    for (int px = x0; px < x1; ++px) {
      const long long dx = px - d.x;
      const int sxBegin = s.x + static_cast<int>(dx * wSrc / wDest);
      const int sxEnd = std::max(sxBegin + 1, s.x + static_cast<int>((dx + 1) * wSrc / wDest));
      if (!average) {
        // COLORONCOLOR and the scan-combining modes: the nearest source pixel.
        const int sx = s.x + static_cast<int>((2 * dx + 1) * wSrc / (2LL * wDest));
        const int sy = s.y + static_cast<int>((2 * dy + 1) * hSrc / (2LL * hDest));
        if (block.contains(sx, sy)) out.at(px, py) = convert(block.at(sx, sy));
        continue;
      }
      // HALFTONE: the average of the source pixels the destination pixel covers.
      unsigned sum[4] = {0, 0, 0, 0}, n = 0;
      for (int sy = syBegin; sy < syEnd; ++sy) {
        for (int sx = sxBegin; sx < sxEnd; ++sx) {
          if (!block.contains(sx, sy)) continue;
          const std::uint32_t p = convert(block.at(sx, sy));
          for (int c = 0; c < 4; ++c) sum[c] += Channel(p, 8 * c);
          ++n;
        }
      }
      if (n == 0) continue;
      std::uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);
      out.at(px, py) = p;
    }
  });
  return TRUE;
}

BOOL AlphaBlend(HDC dest, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, BLENDFUNCTION blend) {
  BlitPair pair;
  if (blend.BlendOp != AC_SRC_OVER || !Resolve(dest, src, pair)) return FALSE;
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return FALSE;
  const POINT d = pair.dest->toDevice(xDest, yDest), s = pair.src->toDevice(xSrc, ySrc);
  const SourceBlock block = pair.source(DeviceArea(s, wSrc, hSrc));
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  RasterTarget target = pair.dest->target();
  Surface& out = target.surface();
  target.forEachSpan(DeviceArea(d, wDest, hDest), [&](int py, int x0, int x1) {
    const int sy = s.y + static_cast<int>((2LL * (py - d.y) + 1) * hSrc / (2LL * hDest));
    for (int px = x0; px < x1; ++px) {
      const int sx = s.x + static_cast<int>((2LL * (px - d.x) + 1) * wSrc / (2LL * wDest));
      if (block.contains(sx, sy)) {
        out.at(px, py) =
            BlendPremultiplied(out.at(px, py), block.at(sx, sy), blend.SourceConstantAlpha, perPixel);
      }
    }
  });
  return TRUE;
}
