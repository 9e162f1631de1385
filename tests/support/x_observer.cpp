/*
 * Looks at and acts on windows over an X connection of its own, held from construction to
 * destruction. Its readers turn pixels, properties, the window tree and the pointer into plain
 * values, and rely on the error handler that the constructor installs. Property readers build on
 * one another: workArea() on longs(), and longs() on bytes(). Calls that change something end with
 * XSync, so that the server has handled the requests before the test goes on. The connection is
 * null when the display could not be opened, and the other calls need a live one.
 */
#include "x_observer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/gdi/surface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace e2e {

namespace {

// Windows come and go while the observer looks at them (a message box closes, a program ends): a
// request about one that is already gone fails and the call reports nothing, rather than Xlib's
// default handler ending the test. Other errors still go to the handler that was there before.
XErrorHandler g_otherErrors = nullptr;

// BadMatch is among them because XGetImage raises it for a window that is no longer viewable or an
// area outside it.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) {
    return 0;
  }
  return g_otherErrors ? g_otherErrors(display, error) : 0;
}

}  // namespace

XObserver::XObserver(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
  const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
  // The handler is shared by the whole process. A second observer gets this same function back as
  // the previous one; storing it would make the handler call itself without end.
  if (previous != ignoreVanishedWindows) g_otherErrors = previous;
}

XObserver::~XObserver() {
  if (m_display) XCloseDisplay(m_display);
}

// False keeps events already received in the queue instead of discarding them.
void XObserver::sync() { XSync(m_display, False); }

std::uint32_t XObserver::pixel(unsigned long window, int x, int y) {
  XImage* image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  // Cannot be mistaken for a colour, since real results are masked to 24 bits and have a zero top
  // byte.
  if (!image) return 0xDEADBEEF;
  const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return value;
}

bool XObserver::capture(unsigned long window, platform::gdi::Surface& out) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(m_display, window, &attributes)) return false;
  XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  out = platform::gdi::Surface(attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      // The top byte of a window pixel is not dependable alpha, so every pixel is made opaque.
      out.at(x, y) = 0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return true;
}

bool XObserver::screenshot(unsigned long window, const std::string& path) {
  platform::gdi::Surface pixels;
  return capture(window, pixels) && platform::gdi::WritePng(pixels, path.c_str());
}

std::vector<unsigned char> XObserver::bytes(unsigned long window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned char> result;
  // The length counts 32-bit units, so up to 4 MiB is read; False leaves the property in place.
  if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data) {
    // Xlib hands out 32-bit items as C longs, whatever their size: with 8-byte longs, four items
    // fill 32 bytes, not 16.
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    result.assign(data, data + count * unit);
    XFree(data);
  }
  return result;
}

// Meant for 32-bit properties, whose bytes are whole longs; bytes left over at the end are
// dropped.
std::vector<long> XObserver::longs(unsigned long window, const char* name) {
  const auto raw = bytes(window, name);
  std::vector<long> values(raw.size() / sizeof(long));
  if (!values.empty()) std::memcpy(values.data(), raw.data(), values.size() * sizeof(long));
  return values;
}

bool XObserver::viewable(unsigned long window) {
  XWindowAttributes attributes{};
  // IsViewable also requires every ancestor to be mapped, so a window in an unmapped frame does
  // not count.
  return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

namespace {

// Depth-first through the tree below `window`: a window manager's frames hold the clients.
unsigned long findNamed(XObserver& observer, Display* display, Window window, const std::string& title,
                        int depth) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    const auto name = observer.bytes(children[i], "_NET_WM_NAME");
    // A window's own name is tried before its descendants, and the first match ends the search.
    if (std::string(name.begin(), name.end()) == title) found = children[i];
    if (!found && depth > 0) found = findNamed(observer, display, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

unsigned long XObserver::findWindow(const std::string& title) {
  // Depth 3 reaches four levels: the root's children and three generations below them.
  return findNamed(*this, m_display, DefaultRootWindow(m_display), title, 3);
}

// The cheap checks come first; the probe is made only when the selection has an owner and a work
// area is announced.
bool XObserver::windowManagerRunning() {
  if (XGetSelectionOwner(m_display, XInternAtom(m_display, "WM_S0", False)) == None ||
      workArea().size() != 4) {
    return false;
  }
  // A probe window: managed once the window manager gives it a WM_STATE.
  const Window probe = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(m_display, probe);
  XSync(m_display, False);
  bool managed = false;
  // Up to 50 looks, 10 ms apart: about half a second before giving up. The probe is destroyed
  // either way.
  for (int i = 0; i < 50 && !managed; ++i) {
    managed = !bytes(probe, "WM_STATE").empty();
    if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XDestroyWindow(m_display, probe);
  XSync(m_display, False);
  return managed;
}

void XObserver::addTopPanel(int height, bool noWindowManager) {
  const int width = DisplayWidth(m_display, DefaultScreen(m_display));
  const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
  const Window panel =
      XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0x303030);
  Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  // Format 32 data is passed as an array of longs, which an Atom already matches in size.
  XChangeProperty(m_display, panel, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
  m_panel = panel;
  m_panelHeight = height;
  // Reads m_panel and m_panelHeight, so both are set by now. It runs before the mapping so that a
  // window manager finds the strut when it takes the panel in.
  announcePanel();
  XMapWindow(m_display, panel);
  if (noWindowManager) {
    // Stored as x, y, width, height: a 30-pixel panel on a 1024 x 768 screen leaves {0, 30, 1024,
    // 738}.
    long area[4] = {0, height, width, screenHeight - height};
    XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_WORKAREA", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  }
  XSync(m_display, False);
}

void XObserver::announcePanel() {
  const int width = DisplayWidth(m_display, DefaultScreen(m_display));
  // Left, right, top and bottom widths come first, then a start and end for each side. Only the
  // top is reserved, from x = 0 to width - 1, both ends included.
  long strut[12] = {0, 0, m_panelHeight, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  XChangeProperty(m_display, m_panel, XInternAtom(m_display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
  // The older property is just the first four values, for window managers that don't read the
  // partial one.
  XChangeProperty(m_display, m_panel, XInternAtom(m_display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
  XSync(m_display, False);
}

std::vector<long> XObserver::workArea() {
  const auto area = longs(DefaultRootWindow(m_display), "_NET_WORKAREA");
  if (area.size() < 4) return {};
  // Turns width and height into right and bottom edges: {0, 30, 1024, 738} becomes {0, 30, 1024,
  // 768}.
  return {area[0], area[1], area[0] + area[2], area[1] + area[3]};
}

void XObserver::focusPointerRoot() {
  XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(m_display, False);
}

// The result may also be None or PointerRoot, which are not window ids.
unsigned long XObserver::inputFocus() {
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(m_display, &focus, &revertTo);
  return focus;
}

unsigned long XObserver::rootWindow() { return DefaultRootWindow(m_display); }

std::pair<int, int> XObserver::pointer() {
  Window root = 0, child = 0;
  int x = 0, y = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &windowX, &windowY, &mask);
  return {x, y};
}

// True as well when a descendant of `window` holds the pointer, since the descent passes through
// `window` first. The root itself never matches, and the search stops after eight levels.
bool XObserver::pointerOver(unsigned long window) {
  // Down from the root through the windows that hold the pointer: frames, then their clients.
  Window current = DefaultRootWindow(m_display);
  for (int depth = 0; depth < 8; ++depth) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display, current, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == None) {
      return false;
    }
    if (child == window) return true;
    current = child;
  }
  return false;
}

// Keeps the order of XQueryTree, bottom to top, so the topmost window is last. A window that
// vanishes after the query is skipped.
std::vector<unsigned long> XObserver::viewableRootChildren(bool overrideRedirectOnly) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<unsigned long> result;
  if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) return result;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
        (attributes.override_redirect || !overrideRedirectOnly)) {
      result.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return result;
}

std::vector<unsigned long> XObserver::popups() { return viewableRootChildren(true); }

std::vector<unsigned long> XObserver::topLevels() { return viewableRootChildren(false); }

// Translates the window's own origin to the root, which stays right for a client nested in a
// frame.
std::pair<int, int> XObserver::position(unsigned long window) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
  return {x, y};
}

// Only asks: the program receives WM_DELETE_WINDOW and decides itself whether to close.
void XObserver::requestClose(unsigned long window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(m_display, window, False, NoEventMask, &message);
  XSync(m_display, False);
}

void XObserver::unmap(unsigned long window) {
  XUnmapWindow(m_display, window);
  XSync(m_display, False);
}

void XObserver::map(unsigned long window) {
  XMapWindow(m_display, window);
  XSync(m_display, False);
}

std::vector<unsigned long> XObserver::cursorImage() {
  XSync(m_display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(m_display);
  if (!image) return {};
  std::vector<unsigned long> pixels(image->pixels, image->pixels + image->width * image->height);
  // The size is part of the value, so that a 16 x 24 and a 24 x 16 image, both 384 pixels, never
  // compare equal.
  pixels.push_back(image->width);
  pixels.push_back(image->height);
  XFree(image);
  return pixels;
}

// The caller must destroy the window. At 40 x 40 it contains the point (x + 5, y + 5) where
// handCursorImage() puts the pointer.
unsigned long XObserver::createHandWindow(int x, int y) {
  const Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y, 40, 40, 0, 0, 0);
  XSetWindowAttributes attributes{};
  // Set before the mapping, so that a window manager neither frames nor moves the window away from
  // (x, y).
  attributes.override_redirect = True;
  XChangeWindowAttributes(m_display, w, CWOverrideRedirect, &attributes);
  XDefineCursor(m_display, w, XCreateFontCursor(m_display, XC_hand2));
  XMapRaised(m_display, w);
  XSync(m_display, False);
  return w;
}

void XObserver::destroyWindow(unsigned long window) {
  XDestroyWindow(m_display, window);
  XSync(m_display, False);
}

}  // namespace e2e
