// The objects behind GDI handles. Each lives in the handle table (HandleTable) and is reached only
// through a checked lookup, so a stale or wrong-type handle finds nothing.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"

namespace platform::gdi {

enum class ObjectKind { DeviceContext, Bitmap, Brush, Pen, Font, Icon };

class GdiObject {
 public:
  explicit GdiObject(ObjectKind kind) : m_kind(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  ObjectKind kind() const { return m_kind; }
  // Stock objects are shared by everyone; deleting one is a harmless no-op, as on Windows.
  bool isStock() const { return m_stock; }
  void markStock() { m_stock = true; }
  void* handle() const { return m_handle; }
  void setHandle(void* handle) { m_handle = handle; }

  // How many DC states (current or saved) have the object selected. Atomic, because deleting
  // an object asks while other threads may select theirs.
  int selections() const { return m_selections.load(); }
  void addSelections(int delta) { m_selections.fetch_add(delta); }

 private:
  ObjectKind m_kind;
  bool m_stock = false;
  void* m_handle = nullptr;
  std::atomic<int> m_selections{0};
};

// An object selected into a DC state: counts itself in the object's selections while it lives,
// so copies (SaveDC) count too and a destroyed DC releases everything it held.
template <class T>
class Selection {
 public:
  Selection() = default;
  explicit Selection(std::shared_ptr<T> object) : m_object(std::move(object)) { retain(); }
  Selection(const Selection& other) : m_object(other.m_object) { retain(); }
  Selection(Selection&& other) noexcept : m_object(std::move(other.m_object)) {}
  Selection& operator=(const Selection& other) {
    Selection copy(other);
    std::swap(m_object, copy.m_object);
    return *this;
  }
  Selection& operator=(Selection&& other) noexcept {
    release();
    m_object = std::move(other.m_object);
    return *this;
  }
  ~Selection() { release(); }

  T* get() const { return m_object.get(); }
  T* operator->() const { return m_object.get(); }
  explicit operator bool() const { return m_object != nullptr; }
  const std::shared_ptr<T>& shared() const { return m_object; }

 private:
  void retain() {
    if (m_object) m_object->addSelections(1);
  }
  void release() {
    if (m_object) m_object->addSelections(-1);
  }
  std::shared_ptr<T> m_object;
};

// A device bitmap: 32-bit pixels, or black-and-white ones for monochrome bitmaps (the kind a fresh
// memory DC holds and CreateCompatibleBitmap makes from it).
class BitmapObject : public GdiObject {
 public:
  BitmapObject(Surface pixels, bool monochrome)
      : GdiObject(ObjectKind::Bitmap), m_pixels(std::move(pixels)), m_monochrome(monochrome) {}
  Surface& pixels() { return m_pixels; }
  const Surface& pixels() const { return m_pixels; }
  bool isMonochrome() const { return m_monochrome; }

 private:
  Surface m_pixels;
  bool m_monochrome;
};

class BrushObject : public GdiObject {
 public:
  // A hollow brush (NULL_BRUSH) paints nothing.
  BrushObject(COLORREF color, bool hollow)
      : GdiObject(ObjectKind::Brush), m_color(color), m_hollow(hollow) {}
  COLORREF color() const { return m_color; }
  bool isHollow() const { return m_hollow; }

 private:
  COLORREF m_color;
  bool m_hollow;
};

class PenObject : public GdiObject {
 public:
  PenObject(int style, int width, COLORREF color)
      : GdiObject(ObjectKind::Pen), m_style(style), m_width(width < 1 ? 1 : std::min(width, 1 << 12)), m_color(color) {}
  int style() const { return m_style; }
  int width() const { return m_width; }
  COLORREF color() const { return m_color; }

 private:
  int m_style;
  int m_width;
  COLORREF m_color;
};

class RealizedFont;

// A logical font: the LOGFONT as given. The face and size are realized on first use.
class FontObject : public GdiObject {
 public:
  explicit FontObject(const LOGFONTA& logFont) : GdiObject(ObjectKind::Font), m_logFont(logFont) {}
  const LOGFONTA& logFont() const { return m_logFont; }
  // Null only when no font at all can be loaded on this system.
  std::shared_ptr<RealizedFont> realized();

 private:
  LOGFONTA m_logFont;
  std::mutex m_mutex;  // stock fonts are shared by every thread
  std::shared_ptr<RealizedFont> m_realized;
};

// An icon: a 32-bit picture with straight alpha and its hot spot.
class IconObject : public GdiObject {
 public:
  IconObject(Surface pixels, POINT hotSpot, bool isIcon, IconImageAt imageAt = {},
             std::vector<SIZE> imageSizes = {})
      : GdiObject(ObjectKind::Icon),
        m_pixels(std::make_shared<const Surface>(std::move(pixels))),
        m_hotSpot(hotSpot),
        m_isIcon(isIcon),
        m_imageAt(std::move(imageAt)),
        m_imageSizes(std::move(imageSizes)) {}
  const Surface& pixels() const { return *m_pixels; }
  POINT hotSpot() const { return m_hotSpot; }
  bool isIcon() const { return m_isIcon; }
  // The picture to draw at cx x cy: the resource's own image for that size when the icon came
  // from a resource of several sizes, else its one picture resampled. Made once per size and
  // shared, never copied: pictures are read-only once made.
  std::shared_ptr<const Surface> pictureAt(int cx, int cy) const;
  // The resource's image at each size it holds, else the one picture.
  std::vector<std::shared_ptr<const Surface>> images() const;

 private:
  std::shared_ptr<const Surface> m_pixels;
  POINT m_hotSpot;
  bool m_isIcon;
  IconImageAt m_imageAt;
  std::vector<SIZE> m_imageSizes;
  mutable std::mutex m_sizesMutex;
  mutable std::map<std::pair<int, int>, std::shared_ptr<const Surface>> m_sizes;
};

// Pixel helpers: COLORREF is 0x00BBGGRR, framebuffer pixels are 0xAARRGGBB.
constexpr std::uint32_t PixelFromColor(COLORREF c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(std::uint32_t p) {
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

}  // namespace platform::gdi
