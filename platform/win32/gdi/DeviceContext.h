// A device context: the drawing state (colours, modes, selected objects, extra clip) and where it
// draws. A memory DC draws on its selected bitmap; a surface DC draws on a window framebuffer
// through an origin and the window layer's clip.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/gdi/GdiObject.h"
#include "platform/win32/gdi/RasterTarget.h"

namespace platform::gdi {

struct DcState {
  COLORREF textColor = RGB(0, 0, 0);  // a new DC draws black text on white, opaque
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  POINT position{0, 0};
  Selection<FontObject> font;
  Selection<BrushObject> brush;
  Selection<PenObject> pen;
  Selection<BitmapObject> bitmap;  // memory DCs only
  std::optional<Region> extraClip;       // IntersectClipRect / ExcludeClipRect, device pixels
};

class DeviceContext : public GdiObject {
 public:
  // A memory DC with the stock objects and the shared 1x1 monochrome bitmap selected.
  static std::shared_ptr<DeviceContext> makeMemory();
  static std::shared_ptr<DeviceContext> makeSurface(Surface& target, POINT origin, const Region& clip);

  bool isMemory() const { return m_target == nullptr; }
  Surface* surface();
  bool isMonochrome() const;
  POINT origin() const { return m_origin; }
  void shiftOrigin(int dx, int dy) { m_origin.x += dx; m_origin.y += dy; }

  DcState& state() { return m_state; }
  const DcState& state() const { return m_state; }
  std::vector<DcState>& savedStates() { return m_saved; }

  // Everything a drawing call needs, with the clip of the moment. An empty clip draws nothing.
  RasterTarget target();
  // The effective clip in device pixels: the window's clip or the bitmap, and the extra clip.
  Region clipRegion();

  // Logical to device pixels. Results are kept within +-2^30, so that extreme coordinates clip
  // instead of overflowing.
  POINT toDevice(int x, int y) const { return POINT{Saturate(x, m_origin.x), Saturate(y, m_origin.y)}; }
  RECT toDevice(const RECT& r) const {
    return RECT{Saturate(r.left, m_origin.x), Saturate(r.top, m_origin.y), Saturate(r.right, m_origin.x),
                Saturate(r.bottom, m_origin.y)};
  }
  static LONG Saturate(long long value, long long offset) {
    constexpr long long kLimit = 1LL << 30;
    return static_cast<LONG>(std::clamp(value + offset, -kLimit, kLimit));
  }

  // How often the object is selected in this DC, now and in its saved states.
  int references(const GdiObject& object) const;

 private:
  DeviceContext();

  Surface* m_target = nullptr;
  POINT m_origin{0, 0};
  Region m_windowClip;
  DcState m_state;
  std::vector<DcState> m_saved;
};

// The stock objects, created on first use and never deleted.
std::shared_ptr<GdiObject> StockObject(int index);
std::shared_ptr<BitmapObject> StockMonochromeBitmap();

}  // namespace platform::gdi
