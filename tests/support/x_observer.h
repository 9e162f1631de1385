// A second client of the test's X server, which looks at windows the way a window manager or a
// screenshot tool would. Its header keeps Xlib out, whose macros clash with the display interface.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace platform::gdi {
struct Surface;
}

namespace e2e {

class XObserver {
 public:
  explicit XObserver(const std::string& display);
  ~XObserver();
  XObserver(const XObserver&) = delete;
  XObserver& operator=(const XObserver&) = delete;

  bool connected() const { return m_display != nullptr; }
  // The raw Display*, for tests that speak Xlib themselves.
  void* display() const { return m_display; }

  // 0x00RRGGBB of a window pixel (window coordinates).
  std::uint32_t pixel(unsigned long window, int x, int y);
  // The window's pixels as they are on the screen now.
  bool capture(unsigned long window, platform::gdi::Surface& out);
  // Writes them as a PNG for a person to look at.
  bool screenshot(unsigned long window, const std::string& path);

  // A property's items: bytes for 8-bit properties, C longs for 32-bit ones.
  std::vector<unsigned char> bytes(unsigned long window, const char* name);
  std::vector<long> longs(unsigned long window, const char* name);
  bool viewable(unsigned long window);
  // The client window whose _NET_WM_NAME is `title` (0 if none), also inside a window manager's
  // frame.
  unsigned long findWindow(const std::string& title);
  // The mapped override-redirect windows: tooltips and menus.
  std::vector<unsigned long> popups();
  // Every mapped window straight below the root: frames, popups, and a window manager's own menus
  // (openbox's are not override-redirect).
  std::vector<unsigned long> topLevels();
  // Where the window's top-left corner is on the screen.
  std::pair<int, int> position(unsigned long window);

  // What a window manager does when the user clicks its close button.
  void requestClose(unsigned long window);
  // A window manager minimizing and restoring a window it manages.
  void unmap(unsigned long window);
  void map(unsigned long window);

  // The image of the pointer as the server shows it now (pixels, then width and height).
  std::vector<unsigned long> cursorImage();
  // The image of the desktop's hand cursor, shown over a window of the observer's own at
  // (x, y); `moveTo` puts the pointer somewhere.
  template <class MoveTo>
  std::vector<unsigned long> handCursorImage(int x, int y, MoveTo moveTo) {
    const unsigned long reference = createHandWindow(x, y);
    moveTo(x + 5, y + 5);
    auto image = cursorImage();
    destroyWindow(reference);
    return image;
  }

  // Waits until the server has handled everything sent so far.
  void sync();

  // Whether a window manager runs on the screen and has finished starting: it owns the WM_S0
  // selection, has announced the work area it manages, and takes in a window mapped now (a window
  // mapped while openbox still starts up can go unmanaged and unmapped for good).
  bool windowManagerRunning();
  // A panel along the top of the screen, `height` pixels high, as a desktop's task bar is: a dock
  // window that reserves its strip. A window manager works out the work area it leaves; with none
  // coming (`noWindowManager`), it is written on the root window as one would.
  void addTopPanel(int height, bool noWindowManager);
  // The work area the root window announces (_NET_WORKAREA, first desktop): left, top, right,
  // bottom; empty when none is announced.
  std::vector<long> workArea();
  // The keyboard focus goes back to the pointer's window, as when a program gives it away.
  void focusPointerRoot();
  // The window that has the keyboard focus (XGetInputFocus).
  unsigned long inputFocus();
  // The screen's root window, which shows everything on the screen.
  unsigned long rootWindow();
  // Where the server has the pointer, in root coordinates (XQueryPointer).
  std::pair<int, int> pointer();
  // Whether the pointer is over `window` with no other window above it there: where a click now
  // would go. A window manager's frame of a window that just closed can still lie over it.
  bool pointerOver(unsigned long window);

 private:
  unsigned long createHandWindow(int x, int y);
  // The mapped windows straight below the root, all of them or only the override-redirect ones.
  std::vector<unsigned long> viewableRootChildren(bool overrideRedirectOnly);
  void announcePanel();
  void destroyWindow(unsigned long window);

  _XDisplay* m_display = nullptr;
  unsigned long m_panel = 0;
  int m_panelHeight = 0;
};

}  // namespace e2e
