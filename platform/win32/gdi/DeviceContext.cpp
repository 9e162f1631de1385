/*
 * Builds the stock objects and the device contexts that start out with them selected. A DC draws
 * either on a borrowed surface or, when it has none, on the bitmap selected in its state, and the
 * other methods derive the surface, the clip and the monochrome flag from that one distinction.
 * The clip is worked out anew on each request, so changes to the selection or the extra clip take
 * effect at the next drawing call. Stock objects live in one shared set built on first use, with
 * fonts added per screen resolution.
 */
#include "platform/win32/gdi/DeviceContext.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/gdi/HandleTable.h"

namespace platform::gdi {
namespace {

// The object is marked before it enters the handle table, so no lookup can find it without its
// stock flag.
std::shared_ptr<GdiObject> MakeStock(std::shared_ptr<GdiObject> object) {
  object->markStock();
  HandleTable::instance().insert(object);
  return object;
}

LOGFONTA StockLogFont(LONG height, LONG weight, BYTE charSet, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = charSet;
  // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
  // stays terminated even when it is cut.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// The stock fonts at one screen resolution. Stock objects are never deleted, so a font made for
// an earlier resolution stays valid for whoever holds it.
struct StockFonts {
  std::shared_ptr<GdiObject> system, systemFixed, gui;

  StockFonts() {
    // The classic system font is a 16-pixel bold bitmap face; DEFAULT_GUI_FONT is the 8-point
    // dialog face (lfHeight -11 at 96 DPI), as Windows 10 reports them.
    system = MakeStock(
        std::make_shared<FontObject>(StockLogFont(ScaleToScreenDpi(16), FW_BOLD, ANSI_CHARSET, "System")));
    systemFixed = MakeStock(
        std::make_shared<FontObject>(StockLogFont(ScaleToScreenDpi(15), FW_NORMAL, ANSI_CHARSET, "Fixedsys")));
    gui = MakeStock(std::make_shared<FontObject>(
        StockLogFont(FontHeightForPoints(8), FW_NORMAL, DEFAULT_CHARSET, "MS Shell Dlg")));
  }
};

struct StockSet {
  // The font indices stay null in this array, because StockObject serves fonts from fontsByDpi.
  std::shared_ptr<GdiObject> objects[DEFAULT_GUI_FONT + 1];
  std::shared_ptr<BitmapObject> monochromeBitmap;
  std::mutex fontsMutex;
  std::map<int, StockFonts> fontsByDpi;

  StockSet() {
    objects[WHITE_BRUSH] = MakeStock(std::make_shared<BrushObject>(RGB(255, 255, 255), false));
    objects[LTGRAY_BRUSH] = MakeStock(std::make_shared<BrushObject>(RGB(192, 192, 192), false));
    objects[GRAY_BRUSH] = MakeStock(std::make_shared<BrushObject>(RGB(128, 128, 128), false));
    objects[DKGRAY_BRUSH] = MakeStock(std::make_shared<BrushObject>(RGB(64, 64, 64), false));
    objects[BLACK_BRUSH] = MakeStock(std::make_shared<BrushObject>(RGB(0, 0, 0), false));
    objects[NULL_BRUSH] = MakeStock(std::make_shared<BrushObject>(RGB(0, 0, 0), true));
    objects[WHITE_PEN] = MakeStock(std::make_shared<PenObject>(PS_SOLID, 1, RGB(255, 255, 255)));
    objects[BLACK_PEN] = MakeStock(std::make_shared<PenObject>(PS_SOLID, 1, RGB(0, 0, 0)));
    objects[NULL_PEN] = MakeStock(std::make_shared<PenObject>(PS_NULL, 1, RGB(0, 0, 0)));
    // Kept with its own type as well, since it has no stock index and DCs need it as a
    // BitmapObject.
    monochromeBitmap = std::make_shared<BitmapObject>(Surface(1, 1, 0xFF000000u), true);
    MakeStock(monochromeBitmap);
  }

  const StockFonts& fonts() {
    std::lock_guard lock(fontsMutex);
    // Fonts are built only when the current DPI has no entry yet. The reference outlives the lock
    // because map entries do not move when others are added, and none are erased.
    return fontsByDpi.try_emplace(ScreenDpi()).first->second;
  }
};

StockSet& Stock() {
  static StockSet set;
  return set;
}

}  // namespace

std::shared_ptr<GdiObject> StockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  switch (index) {
    case SYSTEM_FONT: return Stock().fonts().system;
    case SYSTEM_FIXED_FONT: return Stock().fonts().systemFixed;
    case DEFAULT_GUI_FONT: return Stock().fonts().gui;
    // An index inside the range that the constructor did not fill, such as DEFAULT_PALETTE, yields
    // null.
    default: return Stock().objects[index];
  }
}

std::shared_ptr<BitmapObject> StockMonochromeBitmap() { return Stock().monochromeBitmap; }

// The bitmap is left unselected here: makeMemory adds one, and a surface DC goes without.
DeviceContext::DeviceContext() : GdiObject(ObjectKind::DeviceContext) {
  m_state.font = Selection(std::static_pointer_cast<FontObject>(StockObject(SYSTEM_FONT)));
  m_state.brush = Selection(std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH)));
  m_state.pen = Selection(std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN)));
}

std::shared_ptr<DeviceContext> DeviceContext::makeMemory() {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_state.bitmap = Selection(StockMonochromeBitmap());
  return dc;
}

std::shared_ptr<DeviceContext> DeviceContext::makeSurface(Surface& target, POINT origin, const Region& clip) {
  std::shared_ptr<DeviceContext> dc(new DeviceContext());
  // Setting the target is what makes this a surface DC. The pointer is not owned.
  dc->m_target = &target;
  dc->m_origin = origin;
  dc->m_windowClip = clip;
  return dc;
}

Surface* DeviceContext::surface() {
  if (m_target) return m_target;
  return m_state.bitmap ? &m_state.bitmap->pixels() : nullptr;
}

bool DeviceContext::isMonochrome() const { return !m_target && m_state.bitmap && m_state.bitmap->isMonochrome(); }

// The surface bounds come first, so the result never reaches outside the pixels. A 100x50 bitmap
// with an extra clip from (80, 0) to (200, 20) gives (80, 0) to (100, 20).
Region DeviceContext::clipRegion() {
  Surface* s = surface();
  if (!s) return Region();
  Region clip(RECT{0, 0, s->width, s->height});
  if (m_target) clip.intersect(m_windowClip);
  if (m_state.extraClip) clip.intersect(*m_state.extraClip);
  return clip;
}

RasterTarget DeviceContext::target() {
  static Surface empty;
  Surface* s = surface();
  // Without a surface the caller still gets a usable target, whose empty clip draws nothing.
  if (!s) return RasterTarget(empty, Region(), false);
  return RasterTarget(*s, clipRegion(), isMonochrome());
}

int DeviceContext::references(const GdiObject& object) const {
  auto in = [&](const DcState& st) {
    // Each comparison adds 0 or 1. A font selected now and present in two saved states counts 3.
    return (st.font.get() == &object) + (st.brush.get() == &object) + (st.pen.get() == &object) +
           (st.bitmap.get() == &object);
  };
  int count = in(m_state);
  for (const DcState& st : m_saved) count += in(st);
  return count;
}

}  // namespace platform::gdi
