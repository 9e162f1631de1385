// Device contexts and GDI objects: creation, selection, deletion, saved states, clipping and the
// DC's colour and mode settings.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/formats/dib.h"
#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/HandleTable.h"

using namespace platform::gdi;

namespace {

// Larger requests fail (return NULL) instead of exhausting memory.
constexpr long long kMaxBitmapPixels = 1LL << 26;

// Returns null for a zero or negative side, for too many pixels and when memory runs out, so
// callers need only test the pointer. The width is widened before multiplying because 70000 x
// 70000 overflows an int. The limit itself passes: 8192 x 8192 is exactly 2^26 pixels.
std::shared_ptr<BitmapObject> MakeBitmap(int width, int height, bool monochrome, std::uint32_t fill) {
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
  try {
    return std::make_shared<BitmapObject>(Surface(width, height, fill), monochrome);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Selected somewhere other than in `self` (which may hold it in a saved state).
bool HeldByAnotherDC(const GdiObject& object, const DeviceContext* self) {
  // Holds inside `self` are subtracted, so a bitmap that is both current and in one saved state
  // gives 2 > 2, which is false, and one more hold elsewhere gives 3 > 2. With a null `self`, any
  // selection at all counts.
  return object.selections() > (self ? self->references(object) : 0);
}

int RegionComplexity(const Region& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// An app clip region with no limit of its own, for ExcludeClipRect on a DC without one.
constexpr RECT kUnbounded{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

}  // namespace

// The given DC is only checked for validity and nothing is copied from it. A null handle is
// accepted and gives the same fresh memory DC.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !FindDC(dc)) return nullptr;
  return InsertObject<HDC>(DeviceContext::makeMemory());
}

BOOL DeleteDC(HDC dc) {
  auto context = FindDC(dc);
  // A surface DC is refused here and leaves the table through ReleaseSurfaceDC instead.
  if (!context || !context->isMemory()) return FALSE;
  HandleTable::instance().remove(dc);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy) {
  bool monochrome = false;
  if (dc) {
    auto context = FindDC(dc);
    if (!context) return nullptr;
    // A memory DC still holding its initial 1x1 monochrome bitmap makes monochrome bitmaps.
    monochrome = context->isMonochrome();
  }
  // A zero side is not an error but yields a 1x1 monochrome bitmap, whatever the DC. A negative
  // side with a non-zero other side goes on to MakeBitmap and ends as null.
  if (cx == 0 || cy == 0) return InsertObject<HBITMAP>(MakeBitmap(1, 1, true, 0xFF000000u));
  auto bitmap = MakeBitmap(cx, cy, monochrome, 0xFF000000u);
  return bitmap ? InsertObject<HBITMAP>(bitmap) : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  const bool monochrome = bitsPerPixel == 1;
  auto bitmap = MakeBitmap(width, height, monochrome, 0xFF000000u);
  if (!bitmap) return nullptr;
  if (bits) {
    // Device-bitmap rows are top-down and padded to a 16-bit boundary.
    const auto* bytes = static_cast<const BYTE*>(bits);
    // At 1 bit per pixel a width of 17 needs 3 bytes and is padded to 4. GetObjectA reports the
    // same figure in bmWidthBytes.
    const std::size_t stride = platform::rc::RowStride(static_cast<std::size_t>(width), bitsPerPixel, 2);
    Surface& s = bitmap->pixels();
    for (int y = 0; y < height; ++y) {
      const BYTE* row = bytes + y * stride;
      for (int x = 0; x < width; ++x) {
        if (monochrome) {
          // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with mask 0x20.
          // Set bits become opaque white and clear bits opaque black.
          s.at(x, y) = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
        } else {
          const BYTE* p = row + x * 4;
          // The bytes lie in the order blue, green, red, alpha, so 10 20 30 FF (hex) becomes
          // 0xFF302010. Alpha is taken from the caller's data and not forced to opaque.
          s.at(x, y) = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
                       (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        }
      }
    }
  }
  return InsertObject<HBITMAP>(bitmap);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto context = FindDC(dc);
  auto found = HandleTable::instance().find(object);
  // Both handles are resolved before anything changes, so a failed call leaves the DC's selections
  // as they were.
  if (!context || !found) return nullptr;
  DcState& st = context->state();
  switch (found->kind()) {
    case ObjectKind::Font: {
      // The old handle is read before the assignment, because replacing the Selection ends this
      // DC's hold on the old object. The caller needs that handle to select the old object back.
      // The other kinds below follow the same order.
      void* old = st.font->handle();
      st.font = Selection(std::static_pointer_cast<FontObject>(found));
      return static_cast<HGDIOBJ>(old);
    }
    case ObjectKind::Brush: {
      void* old = st.brush->handle();
      st.brush = Selection(std::static_pointer_cast<BrushObject>(found));
      return static_cast<HGDIOBJ>(old);
    }
    case ObjectKind::Pen: {
      void* old = st.pen->handle();
      st.pen = Selection(std::static_pointer_cast<PenObject>(found));
      return static_cast<HGDIOBJ>(old);
    }
    case ObjectKind::Bitmap: {
      // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
      if (!context->isMemory()) return nullptr;
      // Stock bitmaps are exempt because the shared 1x1 bitmap sits in every new memory DC at
      // once. Holds in this DC's own saved states do not count, so a bitmap can be selected again
      // after SaveDC.
      if (!found->isStock() && HeldByAnotherDC(*found, context.get())) return nullptr;
      void* old = st.bitmap->handle();
      st.bitmap = Selection(std::static_pointer_cast<BitmapObject>(found));
      return static_cast<HGDIOBJ>(old);
    }
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = HandleTable::instance().find(object);
  if (!found) return FALSE;
  const ObjectKind kind = found->kind();
  if (kind == ObjectKind::DeviceContext || kind == ObjectKind::Icon) return FALSE;
  // Reports success without removing anything, so the handle keeps working for its other users.
  if (found->isStock()) return TRUE;
  // Windows refuses to delete an object that is still selected into a DC.
  if (HeldByAnotherDC(*found, nullptr)) return FALSE;
  HandleTable::instance().remove(object);
  return TRUE;
}

// Gives null for an index out of range and for one that has no object behind it.
HGDIOBJ GetStockObject(int index) {
  auto object = StockObject(index);
  return object ? static_cast<HGDIOBJ>(object->handle()) : nullptr;
}

// A null buffer asks for the size needed. Fonts allow a partial copy, cut to `size` bytes, while
// bitmaps need room for the whole BITMAP or the call returns 0. Other kinds of object give 0.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  auto found = HandleTable::instance().find(object);
  if (!found) return 0;
  if (found->kind() == ObjectKind::Font) {
    const LOGFONTA& lf = static_cast<FontObject&>(*found).logFont();
    if (!buffer) return static_cast<int>(sizeof(LOGFONTA));
    if (size <= 0) return 0;
    const int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
    std::memcpy(buffer, &lf, static_cast<std::size_t>(n));
    return n;
  }
  if (found->kind() == ObjectKind::Bitmap) {
    if (!buffer) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    const auto& bitmap = static_cast<BitmapObject&>(*found);
    // Zeroed first, so bmBits stays null and the caller gets no pointer to the pixels.
    BITMAP info{};
    info.bmWidth = bitmap.pixels().width;
    info.bmHeight = bitmap.pixels().height;
    info.bmPlanes = 1;
    info.bmBitsPixel = bitmap.isMonochrome() ? 1 : 32;
    // Monochrome rows are padded to 16 bits: a width of 17 gives (32 / 16) * 2 = 4 bytes, against
    // 68 bytes at 32 bits per pixel.
    info.bmWidthBytes = bitmap.isMonochrome() ? ((info.bmWidth + 15) / 16) * 2 : info.bmWidth * 4;
    std::memcpy(buffer, &info, sizeof info);
    return static_cast<int>(sizeof info);
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ object) {
  auto found = HandleTable::instance().find(object);
  if (!found) return 0;
  switch (found->kind()) {
    case ObjectKind::DeviceContext:
      return static_cast<DeviceContext&>(*found).isMemory() ? OBJ_MEMDC : OBJ_DC;
    case ObjectKind::Bitmap:
      return OBJ_BITMAP;
    case ObjectKind::Brush:
      return OBJ_BRUSH;
    case ObjectKind::Pen:
      return OBJ_PEN;
    case ObjectKind::Font:
      return OBJ_FONT;
    case ObjectKind::Icon:
      return 0;
  }
  return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  auto context = FindDC(dc);
  if (!context) return nullptr;
  const DcState& st = context->state();
  // Stays null for a type other than the four below. A surface DC has no bitmap selected, so
  // OBJ_BITMAP gives null there too.
  const GdiObject* object = nullptr;
  if (type == OBJ_FONT) object = st.font.get();
  if (type == OBJ_BRUSH) object = st.brush.get();
  if (type == OBJ_PEN) object = st.pen.get();
  if (type == OBJ_BITMAP) object = st.bitmap.get();
  return object ? static_cast<HGDIOBJ>(object->handle()) : nullptr;
}

int SaveDC(HDC dc) {
  auto context = FindDC(dc);
  if (!context) return 0;
  // The copy carries the selected objects along, and references() counts them in each saved level.
  // An object therefore stays undeletable while only a saved state holds it.
  context->savedStates().push_back(context->state());
  return static_cast<int>(context->savedStates().size());
}

BOOL RestoreDC(HDC dc, int savedDc) {
  auto context = FindDC(dc);
  if (!context) return FALSE;
  auto& saved = context->savedStates();
  const int count = static_cast<int>(saved.size());
  // Positive: that saved level (1 = first SaveDC); negative: relative to the latest (-1).
  const int level = savedDc > 0 ? savedDc : count + 1 + savedDc;
  // With three saved levels, -1 maps to level 3 and -3 to level 1, while -4 maps to 0 and is
  // refused. Zero has to be refused by itself, since the formula would turn it into count + 1.
  if (savedDc == 0 || level < 1 || level > count) return FALSE;
  // The state is copied out before the resize destroys its entry. The restored level goes too:
  // restoring level 1 of 3 leaves no saved states.
  context->state() = saved[static_cast<std::size_t>(level - 1)];
  saved.resize(static_cast<std::size_t>(level - 1));
  return TRUE;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto context = FindDC(dc);
  if (!context) return RGN_ERROR;
  // The rectangle is converted with the origin of this moment and kept in device pixels, so a
  // later shiftOrigin does not move a clip already set.
  const RECT r = context->toDevice(RECT{left, top, right, bottom});
  auto& extra = context->state().extraClip;
  if (extra) {
    extra->intersect(r);
  } else {
    extra = Region(r);
  }
  // Describes the effective clip, which also includes the surface bounds and any window clip, and
  // not the extra clip alone.
  return RegionComplexity(context->clipRegion());
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto context = FindDC(dc);
  if (!context) return RGN_ERROR;
  auto& extra = context->state().extraClip;
  if (!extra) extra = Region(kUnbounded);
  extra->subtract(context->toDevice(RECT{left, top, right, bottom}));
  return RegionComplexity(context->clipRegion());
}

int GetClipBox(HDC dc, LPRECT rect) {
  auto context = FindDC(dc);
  if (!context || !rect) return RGN_ERROR;
  const Region clip = context->clipRegion();
  *rect = RECT{0, 0, 0, 0};
  if (!clip.isEmpty()) {
    const RECT b = clip.bounds();
    // Callers work in logical coordinates, so the origin is taken off again: a device left edge of
    // 40 with origin 30 is reported as 10. An empty clip leaves the zero rectangle and returns
    // NULLREGION.
    const POINT o = context->origin();
    *rect = RECT{b.left - o.x, b.top - o.y, b.right - o.x, b.bottom - o.y};
  }
  return RegionComplexity(clip);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  auto context = FindDC(dc);
  if (!context) return CLR_INVALID;
  // The top byte is dropped, so 0x02112233 is stored as 0x112233. A stored colour thus never
  // equals CLR_INVALID, which has all bits set.
  return std::exchange(context->state().textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) {
  auto context = FindDC(dc);
  return context ? context->state().textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  auto context = FindDC(dc);
  if (!context) return CLR_INVALID;
  return std::exchange(context->state().bkColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC dc) {
  auto context = FindDC(dc);
  return context ? context->state().bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  auto context = FindDC(dc);
  // An unknown mode leaves the state alone. Zero can signal failure because it is neither
  // TRANSPARENT nor OPAQUE.
  if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(context->state().bkMode, mode);
}

int GetBkMode(HDC dc) {
  auto context = FindDC(dc);
  return context ? context->state().bkMode : 0;
}

UINT SetTextAlign(HDC dc, UINT align) {
  auto context = FindDC(dc);
  if (!context) return 0xFFFFFFFF;  // GDI_ERROR
  // The flags are stored as given, without a check of their combination.
  return std::exchange(context->state().textAlign, align);
}

UINT GetTextAlign(HDC dc) {
  auto context = FindDC(dc);
  return context ? context->state().textAlign : 0xFFFFFFFF;
}

int SetStretchBltMode(HDC dc, int mode) {
  auto context = FindDC(dc);
  // The accepted modes form the unbroken range 1 to 4, so 0 is free to mean failure.
  if (!context || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(context->state().stretchMode, mode);
}

int GetStretchBltMode(HDC dc) {
  auto context = FindDC(dc);
  return context ? context->state().stretchMode : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return InsertObject<HBRUSH>(std::make_shared<BrushObject>(color & 0xFFFFFF, false));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Only solid and null pens exist here; a style such as PS_DASH gives null instead of a solid
  // substitute.
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  return InsertObject<HPEN>(std::make_shared<PenObject>(style, width, color & 0xFFFFFF));
}

namespace platform::gdi {

// The DC keeps a pointer to `target`, not a copy, so the surface has to outlive the DC.
HDC CreateSurfaceDC(Surface& target, POINT origin, const Region& clip) {
  return InsertObject<HDC>(DeviceContext::makeSurface(target, origin, clip));
}

void ReleaseSurfaceDC(HDC dc) {
  auto context = FindDC(dc);
  // The counterpart of DeleteDC: a memory DC passed here is left alone.
  if (context && !context->isMemory()) HandleTable::instance().remove(dc);
}

Surface* SurfaceOfDC(HDC dc) {
  auto context = FindDC(dc);
  // A borrowed pointer. For a memory DC it leads to the pixels of the bitmap selected now, so it
  // must be fetched again after SelectObject or RestoreDC.
  return context ? context->surface() : nullptr;
}

Surface* SurfaceOfBitmap(HBITMAP bitmap) {
  auto object = FindBitmap(bitmap);
  // The local reference ends on return, so the pointer is good only while the handle table or a DC
  // still holds the bitmap.
  return object ? &object->pixels() : nullptr;
}

// Takes the surface by value and moves it into the new object, so a caller that passes an rvalue
// avoids copying the pixels. The result is a colour bitmap even if its pixels are all black and
// white.
HBITMAP CreateBitmapFromSurface(Surface pixels) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      static_cast<long long>(pixels.width) * pixels.height > kMaxBitmapPixels) {
    return nullptr;
  }
  return InsertObject<HBITMAP>(std::make_shared<BitmapObject>(std::move(pixels), false));
}

}  // namespace platform::gdi
