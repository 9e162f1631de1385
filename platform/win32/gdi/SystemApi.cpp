// System colours, system metrics and device capabilities: the Windows 10 defaults, with every size
// metric scaled from its 96 DPI value to the screen's resolution.
#include <atomic>
#include <memory>

#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/HandleTable.h"
#include "platform/win32/gdi/SystemColors.h"
#include "platform/win32/kernel/kernel.h"

using namespace platform::gdi;

namespace {

constexpr int kColorCount = COLOR_MENUBAR + 1;
// This index has a place in the table so that the colours after it keep their positions, but it
// gets no brush.
constexpr int kUnusedColor = 25;

// The position in the table is the COLOR_* index, so entries must not be reordered or left out.
constexpr COLORREF kSysColors[kColorCount] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: no colour
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// Atomic, so that one thread may change a setting while others read it without a lock. Each value
// stands alone: width and height are loaded separately.
std::atomic<int> g_screenWidth{1920};
std::atomic<int> g_screenHeight{1080};
std::atomic<int> g_screenDpi{96};

// The Windows 10 metrics at 96 DPI; 0 for an index the layer does not know.
int MetricAt96Dpi(int index) {
  switch (index) {
    case SM_CYCAPTION: return 23;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXPADDEDBORDER: return 4;
    default: return 0;
  }
}

// The array shares ownership of the brushes, so they live as long as it does. Each is marked as
// stock before it enters the handle table, where lookups can find it. The slot of kUnusedColor
// stays null.
struct SysColorBrushes {
  std::shared_ptr<BrushObject> brushes[kColorCount];
  SysColorBrushes() {
    for (int i = 0; i < kColorCount; ++i) {
      if (i == kUnusedColor) continue;
      brushes[i] = std::make_shared<BrushObject>(kSysColors[i], false);
      brushes[i]->markStock();
      HandleTable::instance().insert(brushes[i]);
    }
  }
};

SysColorBrushes& Brushes() {
  // Built on first use and, by the rules for local statics, once even when threads race. It also
  // avoids depending on the order in which globals in different source files are initialized.
  static SysColorBrushes brushes;
  return brushes;
}

}  // namespace

DWORD GetSysColor(int index) {
  // Out-of-range indexes give 0 (black), as documented.
  return index >= 0 && index < kColorCount ? kSysColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
  // The unused index must be refused here, since its slot holds a null pointer.
  if (index < 0 || index >= kColorCount || index == kUnusedColor) return nullptr;
  return static_cast<HBRUSH>(Brushes().brushes[index]->handle());
}

int GetSystemMetrics(int index) {
  switch (index) {
    // The screen size is already in real pixels and must not be scaled.
    case SM_CXSCREEN: return g_screenWidth.load();
    case SM_CYSCREEN: return g_screenHeight.load();
    // Hairlines stay one pixel at every resolution.
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    // An icon size of 32 becomes 48 at 144 DPI; an unknown index stays 0 at any resolution.
    default: return platform::gdi::ScaleToScreenDpi(MetricAt96Dpi(index));
  }
}

int GetDeviceCaps(HDC dc, int index) {
  // The DC is just checked for validity; the values describe the screen, whatever the DC draws on.
  if (!FindDC(dc)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return g_screenDpi.load();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: return g_screenWidth.load();
    case VERTRES: return g_screenHeight.load();
    default: return 0;
  }
}

namespace platform::gdi {

void SetScreenSize(int width, int height) {
  // A size of zero or less leaves that dimension unchanged, so either one can be set alone.
  if (width > 0) g_screenWidth = width;
  if (height > 0) g_screenHeight = height;
}

// Values below 96 are raised to 96, so scaling never makes a metric smaller than its base value.
void SetScreenDpi(int dpi) { g_screenDpi = dpi > 96 ? dpi : 96; }

int ScreenDpi() { return g_screenDpi.load(); }

int ScaleToScreenDpi(int lengthAt96) { return MulDiv(lengthAt96, g_screenDpi.load(), 96); }

// A point is 1/72 inch, so 9 points at 96 DPI give -12. The minus sign tells the font mapper that
// the height is that of the characters, not of the whole cell.
int FontHeightForPoints(int points) { return -MulDiv(points, g_screenDpi.load(), 72); }

std::uint32_t SysColorPixel(int index) { return PixelFromColor(GetSysColor(index)); }

bool ResolveBrush(HBRUSH brush, std::optional<std::uint32_t>& pixel) {
  const auto value = reinterpret_cast<std::uintptr_t>(brush);
  // Small values are colour indexes plus one and are tested before the handle table is asked: 6
  // means index 5, COLOR_WINDOW. A real brush handle must therefore lie outside 1 to kColorCount.
  // The offset of one keeps index 0 distinct from a null handle.
  if (value >= 1 && value <= static_cast<std::uintptr_t>(kColorCount)) {
    pixel = SysColorPixel(static_cast<int>(value) - 1);
    return true;
  }
  auto object = FindBrush(brush);
  if (!object) return false;
  // Clears what the caller may have left in it, so that an empty value reliably means a hollow
  // brush. When the handle is invalid, `pixel` is left untouched.
  pixel.reset();
  if (!object->isHollow()) pixel = PixelFromColor(object->color());
  return true;
}

}  // namespace platform::gdi
