// Icons: creation from pictures and bitmaps, GetIconInfo, drawing with alpha, and DrawState's
// normal, disabled and monochrome looks.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/HandleTable.h"
#include "platform/win32/gdi/SystemColors.h"
#include "platform/win32/gdi/TextPainter.h"

using namespace platform::gdi;

namespace {

// A picture whose alpha is zero everywhere carries no transparency information; it is shown
// opaque rather than not at all.
Surface WithUsableAlpha(Surface pixels) {
  const bool anyAlpha = std::any_of(pixels.pixels.begin(), pixels.pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
  if (!anyAlpha) {
    for (std::uint32_t& p : pixels.pixels) p |= 0xFF000000u;
  }
  return pixels;
}

// Bilinear enlargement on premultiplied values, in 8-bit fixed point.
Surface Enlarge(const Surface& src, int width, int height) {
  Surface out(width, height, 0);
  auto premultiplied = [&](int x, int y, int shift) {
    // Clamping repeats the border pixels, because the sample position can lie half a pixel outside
    // the source.
    const std::uint32_t p = src.at(std::clamp(x, 0, src.width - 1), std::clamp(y, 0, src.height - 1));
    const unsigned a = p >> 24;
    // Alpha is scaled by 255 so that all four channels share one range, 0 to 65025, and go through
    // the same interpolation.
    return shift == 24 ? a * 255 : ((p >> shift) & 0xFF) * a;
  };
  for (int y = 0; y < height; ++y) {
    // Source coordinate of the pixel centre, times 256.
    const long long fy = ((2LL * y + 1) * src.height * 256) / (2LL * height) - 128;
    const int sy = static_cast<int>(fy >> 8), wy = static_cast<int>(fy & 255);
    for (int x = 0; x < width; ++x) {
      // Going from 2 to 4 pixels, x = 1 gives 192 - 128 = 64: source pixel 0 with weight 192 and
      // pixel 1 with weight 64. For x = 0 the result is -64, so sx is -1 and clamping makes both
      // samples pixel 0.
      const long long fx = ((2LL * x + 1) * src.width * 256) / (2LL * width) - 128;
      const int sx = static_cast<int>(fx >> 8), wx = static_cast<int>(fx & 255);
      unsigned value[4];
      for (int c = 0; c < 4; ++c) {
        const int shift = c * 8;
        const unsigned long top = premultiplied(sx, sy, shift) * (256 - wx) + premultiplied(sx + 1, sy, shift) * wx;
        const unsigned long bottom =
            premultiplied(sx, sy + 1, shift) * (256 - wx) + premultiplied(sx + 1, sy + 1, shift) * wx;
        // The two weight pairs each add up to 256, hence the shift by 16. The largest sum, 65025 *
        // 65536, still fits in 32 bits.
        value[c] = static_cast<unsigned>((top * (256 - wy) + bottom * wy) >> 16);  // still times 255
      }
      const unsigned a = (value[3] + 127) / 255;
      if (a == 0) continue;
      // Dividing by alpha undoes the premultiplication. The cap is needed because alpha was
      // rounded: with 382 in both the alpha and a white channel, a becomes 1 and the quotient
      // would be 382.
      auto channel = [&](int c) { return std::min(255u, (value[c] + a / 2) / a); };
      out.at(x, y) = (a << 24) | (channel(2) << 16) | (channel(1) << 8) | channel(0);
    }
  }
  return out;
}

// Resamples a straight-alpha picture on premultiplied values: box average when shrinking,
// bilinear when growing.
Surface Resample(const Surface& src, int width, int height) {
  if (width == src.width && height == src.height) return src;
  // Enlarge is used only if neither side shrinks. A picture that grows one way and shrinks the
  // other takes the box average below.
  if (width >= src.width && height >= src.height) return Enlarge(src, width, height);
  Surface out(width, height, 0);
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * src.height / height);
    // Each output row averages the source rows y0 up to but not including y1: 5 rows shrunk to 2
    // give 0-1 and 2-4. The maximum keeps at least one row in the box when this direction grows.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * src.height / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * src.width / width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * src.width / width));
      unsigned long a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = src.at(sx, sy);
          const unsigned pa = p >> 24;
          a += pa;
          r += ((p >> 16) & 0xFF) * pa;
          g += ((p >> 8) & 0xFF) * pa;
          b += (p & 0xFF) * pa;
          ++n;
        }
      }
      // A box without any alpha stays transparent, and the divisions by a below are never by zero.
      if (a == 0) continue;
      // Alpha is averaged over all n pixels, but colour only over the alpha collected. One opaque
      // red pixel among three transparent ones gives alpha 64 and still full red, so edges do not
      // darken.
      out.at(x, y) = (static_cast<std::uint32_t>((a + n / 2) / n) << 24) |
                     (static_cast<std::uint32_t>((r + a / 2) / a) << 16) |
                     (static_cast<std::uint32_t>((g + a / 2) / a) << 8) | static_cast<std::uint32_t>((b + a / 2) / a);
    }
  }
  return out;
}

// Places `image` (straight alpha) with its top-left at device (x, y), limited to cx x cy.
void PaintImage(RasterTarget& target, const Surface& image, int x, int y, int cx, int cy, UINT diFlags = DI_NORMAL) {
  // The size limits crop and never stretch. They also keep px - x and py - y inside the image, so
  // a larger cx or cy leaves the remaining area untouched.
  const RECT area{x, y, x + std::min(cx, image.width), y + std::min(cy, image.height)};
  target.forEachSpan(area, [&](int py, int x0, int x1) {
    for (int px = x0; px < x1; ++px) {
      const std::uint32_t p = image.at(px - x, py - y);
      const unsigned alpha = p >> 24;
      // DI_NORMAL is both bits together. The image bit alone stores pixels without regard to
      // alpha, the mask bit alone stores black wherever alpha is not zero, and both together
      // blend.
      if ((diFlags & DI_NORMAL) == DI_IMAGE) {
        target.surface().at(px, py) = target.storable(p);
      } else if ((diFlags & DI_NORMAL) == DI_MASK) {
        if (alpha) target.surface().at(px, py) = target.storable(0xFF000000u);
      } else if (alpha) {
        target.blendAt(px, py, p, alpha);
      }
    }
  });
}

// The coverage of an image turned monochrome: with `binary`, every pixel that does not show pure
// white when drawn on white (Windows converts to monochrome against a white background);
// otherwise the alpha itself, for antialiased text.
std::vector<std::uint8_t> Silhouette(const Surface& image, bool binary) {
  std::vector<std::uint8_t> mask(image.pixels.size());
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    const unsigned alpha = p >> 24;
    if (!binary) {
      mask[i] = static_cast<std::uint8_t>(alpha);
      continue;
    }
    // Opaque white and fully transparent pixels both end up white and get 0, while
    // half-transparent black turns grey and gets 255.
    mask[i] = (BlendOver(0xFFFFFFFFu, p, alpha) & 0xFFFFFFu) != 0xFFFFFFu ? 255 : 0;
  }
  return mask;
}

// Blends one colour through the mask, using each byte as alpha. The width must be the mask's full
// row length even when cx crops the drawing, since it is the stride of the index.
void PaintSilhouette(RasterTarget& target, const std::vector<std::uint8_t>& mask, int width, int height, int x, int y,
                     int cx, int cy, std::uint32_t color) {
  const RECT area{x, y, x + std::min(cx, width), y + std::min(cy, height)};
  target.forEachSpan(area, [&](int py, int x0, int x1) {
    for (int px = x0; px < x1; ++px) {
      if (const unsigned c = mask[static_cast<std::size_t>(py - y) * width + (px - x)]) target.blendAt(px, py, color, c);
    }
  });
}

// DrawState's text image: the glyphs in the DC's text colour on transparency.
Surface TextImage(DeviceContext& dc, std::string_view text, bool prefixes) {
  auto font = dc.state().font ? dc.state().font->realized() : nullptr;
  // Without a font the image is empty, and DrawState then paints nothing.
  if (!font) return Surface();
  const MarkedText marked = prefixes ? StripPrefixes(text) : Unmarked(text);
  Surface scratch;
  // The probe has an empty region and serves only to measure: the width must be known before the
  // real surface can be made.
  RasterTarget probe(scratch, Region(), false);
  const int width = TextPainter(probe, *font).width(marked);
  // White text on opaque black makes each colour byte the coverage. A byte of 0x80 with text
  // colour pixel 0x102030 ends as 0x80102030.
  Surface coverage(width, font->metrics().tmHeight, 0xFF000000u);
  RasterTarget target(coverage, Region(RECT{0, 0, coverage.width, coverage.height}), false);
  TextStyle white;
  white.color = 0xFFFFFFFFu;
  TextPainter(target, *font).paintLine(marked, 0, 0, white);
  // The painted brightness is the glyph coverage; it becomes the alpha of the text colour.
  const std::uint32_t color = PixelFromColor(dc.state().textColor) & 0xFFFFFFu;
  for (std::uint32_t& p : coverage.pixels) p = ((p & 0xFF) << 24) | color;
  return coverage;
}

// DrawState's DST_COMPLEX image for the non-normal states: what the callback draws on white.
Surface ComplexImage(DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int cx, int cy) {
  if (!callback || cx <= 0 || cy <= 0) return Surface();
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, cx, cy);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, cx, cy};
  FillRect(memory, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  callback(memory, data, wData, cx, cy);
  // The pixels are copied out while the bitmap is still selected. It must then be deselected
  // before it is deleted, because GDI does not delete a bitmap that a DC holds.
  Surface image = *SurfaceOfDC(memory);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  // Whatever alpha the drawing left is overridden, so Silhouette judges these pixels by colour
  // alone.
  for (std::uint32_t& p : image.pixels) p |= 0xFF000000u;
  return image;
}

}  // namespace

namespace platform::gdi {

HICON CreateIconFromSurface(Surface pixels) { return CreateIconFromSurface(std::move(pixels), {}); }

HICON CreateIconFromSurface(Surface pixels, IconImageAt imageAt, std::vector<SIZE> imageSizes) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  // Sizes are useful only with a source for their images. Without one, the empty list makes
  // images() return the single picture instead of resampled copies.
  if (!imageAt) imageSizes.clear();
  // The centre has to be taken before the pixels are moved into the icon.
  const POINT hotSpot{pixels.width / 2, pixels.height / 2};
  return InsertObject<HICON>(std::make_shared<IconObject>(WithUsableAlpha(std::move(pixels)), hotSpot, true,
                                                          std::move(imageAt), std::move(imageSizes)));
}

std::vector<std::shared_ptr<const Surface>> IconObject::images() const {
  if (m_imageSizes.empty()) return {m_pixels};
  std::vector<std::shared_ptr<const Surface>> all;
  // Going through pictureAt reuses the pictures already made. No lock may be held here, since
  // pictureAt takes the mutex itself and it is not recursive.
  for (const SIZE& size : m_imageSizes) all.push_back(pictureAt(size.cx, size.cy));
  return all;
}

std::shared_ptr<const Surface> IconObject::pictureAt(int cx, int cy) const {
  if (cx == m_pixels->width && cy == m_pixels->height) return m_pixels;
  // The lock stays held while a picture is made, so two threads asking for the same size get one
  // result. The image source must therefore not ask this icon for another size.
  std::lock_guard lock(m_sizesMutex);
  const auto key = std::pair{cx, cy};
  if (const auto it = m_sizes.find(key); it != m_sizes.end()) return it->second;
  std::optional<Surface> image = m_imageAt ? m_imageAt(cx, cy) : std::nullopt;
  // The source's image counts only if it has exactly the requested size; otherwise the icon's own
  // picture is resampled. Either way the result is cx by cy.
  Surface picture = image && image->width == cx && image->height == cy ? WithUsableAlpha(std::move(*image))
                                                                       : Resample(*m_pixels, cx, cy);
  // Entries are kept for the icon's lifetime, one for each size requested.
  return m_sizes.emplace(key, std::make_shared<const Surface>(std::move(picture))).first->second;
}

bool GetIconSurface(HICON icon, Surface& out) {
  auto object = FindIcon(icon);
  if (!object) return false;
  out = object->pixels();
  return true;
}

// The pictures are shared with the icon, not copied, and stay valid for the caller after the icon
// is destroyed. On failure the output is left alone.
bool GetIconImages(HICON icon, std::vector<std::shared_ptr<const Surface>>& out) {
  auto object = FindIcon(icon);
  if (!object) return false;
  out = object->images();
  return true;
}

}  // namespace platform::gdi

HICON CreateIconIndirect(PICONINFO info) {
  if (!info) return nullptr;
  auto color = FindBitmap(info->hbmColor);
  // A colour bitmap is required, so an icon described by a monochrome mask alone is refused.
  if (!color || color->isMonochrome()) return nullptr;
  // The icon works on its own copy, so the caller keeps both bitmaps and may delete them
  // afterwards.
  Surface pixels = color->pixels();
  const bool anyAlpha = std::any_of(pixels.pixels.begin(), pixels.pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
  auto mask = FindBitmap(info->hbmMask);
  // The mask is consulted only when the colours carry no alpha and the sizes match.
  // WithUsableAlpha must stay out of this branch: it would turn an icon that the mask makes wholly
  // transparent opaque.
  if (!anyAlpha && mask && mask->pixels().width == pixels.width && mask->pixels().height == pixels.height) {
    // Without alpha the AND mask says what is transparent: white (1) bits are.
    for (int y = 0; y < pixels.height; ++y) {
      for (int x = 0; x < pixels.width; ++x) {
        const bool transparent = (mask->pixels().at(x, y) & 0xFFFFFFu) != 0;
        pixels.at(x, y) = transparent ? 0u : (pixels.at(x, y) | 0xFF000000u);
      }
    }
  } else {
    pixels = WithUsableAlpha(std::move(pixels));
  }
  // An icon's hot spot is always its centre; a cursor's comes from the structure.
  const POINT hotSpot = info->fIcon ? POINT{pixels.width / 2, pixels.height / 2}
                                    : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  return InsertObject<HICON>(std::make_shared<IconObject>(std::move(pixels), hotSpot, info->fIcon != FALSE));
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  auto object = FindIcon(icon);
  if (!object || !info) return FALSE;
  const Surface& pixels = object->pixels();
  Surface mask(pixels.width, pixels.height, 0xFF000000u);
  for (std::size_t i = 0; i < mask.pixels.size(); ++i) {
    // White marks transparent, the convention CreateIconIndirect reads. Any alpha above zero
    // counts as opaque here, while the colour bitmap keeps the exact values.
    if ((pixels.pixels[i] >> 24) == 0) mask.pixels[i] = 0xFFFFFFFFu;
  }
  // Both bitmaps are new objects that the caller deletes.
  info->fIcon = object->isIcon() ? TRUE : FALSE;
  info->xHotspot = static_cast<DWORD>(object->hotSpot().x);
  info->yHotspot = static_cast<DWORD>(object->hotSpot().y);
  info->hbmColor = InsertObject<HBITMAP>(std::make_shared<BitmapObject>(pixels, false));
  info->hbmMask = InsertObject<HBITMAP>(std::make_shared<BitmapObject>(std::move(mask), true));
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  // The typed lookup comes first because remove takes any kind of object; a brush handle passed
  // here must not delete the brush.
  if (!FindIcon(icon)) return FALSE;
  HandleTable::instance().remove(icon);
  return TRUE;
}

HICON CopyIcon(HICON icon) {
  auto object = FindIcon(icon);
  if (!object) return nullptr;
  // The copy has its own handle and lifetime. It receives the one picture only, so other sizes are
  // resampled from that.
  return InsertObject<HICON>(std::make_shared<IconObject>(object->pixels(), object->hotSpot(), object->isIcon()));
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT /*step*/, HBRUSH flickerFree, UINT flags) {
  auto context = FindDC(dc);
  auto object = FindIcon(icon);
  // At least one of the image and mask bits must be set, or there is nothing to draw.
  if (!context || !object || (flags & DI_NORMAL) == 0) return FALSE;
  const Surface& pixels = object->pixels();
  // Zero means the system icon size with DI_DEFAULTSIZE and the icon's own size without it. Each
  // side is decided separately, and negative sizes fail below.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : pixels.width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : pixels.height;
  if (cx <= 0 || cy <= 0) return FALSE;
  if (flickerFree) {
    RECT area{x, y, x + cx, y + cy};
    // The background goes down before the picture. FillRect takes the logical coordinates, whereas
    // PaintImage needs the device position computed below.
    FillRect(dc, &area, flickerFree);
  }
  RasterTarget target = context->target();
  const POINT at = context->toDevice(x, y);
  // The picture already has the size cx by cy, so nothing is cropped. The temporary pointer keeps
  // it alive until the call returns.
  PaintImage(target, *object->pictureAt(cx, cy), at.x, at.y, cx, cy, flags);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  // Always at the system icon size, whatever the icon's own.
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// The low four flag bits choose the source, which is turned into an image; the state flags then
// choose how it is painted. If both disabled and mono are set, disabled wins.
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags) {
  auto context = FindDC(dc);
  if (!context) return FALSE;
  const UINT type = flags & 0x000F;
  const bool disabled = (flags & DSS_DISABLED) != 0, mono = (flags & DSS_MONO) != 0;

  if (type == DST_COMPLEX && !disabled && !mono) {
    // The normal state lets the callback draw in place, its origin at (x, y).
    if (!callback) return FALSE;
    // The shift is undone right after the callback, so later drawing on this DC is not displaced.
    // The callback receives cx and cy as given, zeros included.
    context->shiftOrigin(x, y);
    const BOOL drawn = callback(dc, data, wData, cx, cy);
    context->shiftOrigin(-x, -y);
    return drawn;
  }

  Surface image;
  bool binary = true;
  if (type == DST_ICON) {
    auto icon = FindIcon(reinterpret_cast<HICON>(data));
    if (!icon) return FALSE;
    image = icon->pixels();
  } else if (type == DST_BITMAP) {
    auto bitmap = FindBitmap(reinterpret_cast<HBITMAP>(data));
    if (!bitmap) return FALSE;
    image = bitmap->pixels();
    // A bitmap has no transparency here, so its alpha bytes are overridden; otherwise pixels with
    // alpha zero would vanish.
    for (std::uint32_t& p : image.pixels) p |= 0xFF000000u;
  } else if (type == DST_TEXT || type == DST_PREFIXTEXT) {
    const auto* text = reinterpret_cast<const char*>(data);
    if (!text) return FALSE;
    // A length of zero means the text ends at its null character; any other value is used as
    // given, and no terminator is needed.
    const std::size_t length = wData ? static_cast<std::size_t>(wData) : std::strlen(text);
    image = TextImage(*context, std::string_view(text, length), type == DST_PREFIXTEXT);
    // Text keeps its alpha as coverage. The test against white would harden the smooth edges and
    // lose white text entirely.
    binary = false;
  } else if (type == DST_COMPLEX) {
    image = ComplexImage(callback, data, wData, cx, cy);
  } else {
    return FALSE;
  }
  // Zero takes the image's own size. Other values only crop: a 32-pixel image with cx = 16 shows
  // its left half, and cx = 64 does not enlarge it.
  if (cx == 0) cx = image.width;
  if (cy == 0) cy = image.height;

  RasterTarget target = context->target();
  const POINT at = context->toDevice(x, y);
  if (!disabled && !mono) {
    PaintImage(target, image, at.x, at.y, cx, cy);
    return TRUE;
  }
  const std::vector<std::uint8_t> mask = Silhouette(image, binary);
  if (disabled) {
    // The classic embossed look: a highlight copy one pixel right and down, the shadow on top.
    PaintSilhouette(target, mask, image.width, image.height, at.x + 1, at.y + 1, cx, cy, SysColorPixel(COLOR_3DHILIGHT));
    PaintSilhouette(target, mask, image.width, image.height, at.x, at.y, cx, cy, SysColorPixel(COLOR_3DSHADOW));
    return TRUE;
  }
  std::optional<std::uint32_t> color;
  // The text colour steps in when there is no brush, when it cannot be resolved, or when it yields
  // no colour.
  if (!brush || !ResolveBrush(brush, color) || !color) color = PixelFromColor(context->state().textColor);
  PaintSilhouette(target, mask, image.width, image.height, at.x, at.y, cx, cy, *color);
  return TRUE;
}
