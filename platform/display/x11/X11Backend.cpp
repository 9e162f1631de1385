// The backend class and its life cycle: the connection, the surfaces (creating, mapping, moving,
// presenting), pointer and focus requests, and the wait for events with its wake-up eventfd. The
// translation of X events is in EventTranslation.cpp, the key table in KeyTable.cpp, what the
// window manager is told in WindowHints.cpp, and the MIT-SHM images in SharedImage.cpp.
#include "platform/display/x11/X11Backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "platform/win32/gdi/surface.h"

#include "platform/display/desktop.h"
#include "platform/display/x11/ScreenResolution.h"
#include "platform/display/x11/WindowGeometry.h"
#include "platform/display/x11/X11BackendImpl.h"
#include "platform/display/x11/XErrors.h"

namespace platform::display::x11 {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// The connection and the surfaces

X11Backend::Impl::~Impl() {
  // Also runs on a half-built object when init fails: display may still be null, gc null and
  // wakeFd -1, so each is checked before it is given back. Windows, cursors and the GC need the
  // connection, which is therefore closed after them.
  if (display) {
    for (auto& s : surfaces) {
      s->sharedImage.release();
      XDestroyWindow(display, s->window);
    }
    for (Cursor c : cursors) {
      if (c) XFreeCursor(display, c);
    }
    if (gc) XFreeGC(display, gc);
    XCloseDisplay(display);
  }
  if (wakeFd >= 0) ::close(wakeFd);
}

// Runs before open hands the backend out, so it takes no lock. A failing step just returns false
// and leaves what was made so far to the destructor.
bool X11Backend::Impl::init(const Options& options, std::string* error) {
  display = XOpenDisplay(options.displayName);
  if (!display) {
    if (error) *error = "cannot connect to the X server";
    return false;
  }
  // Non-blocking, so that clearWake returns at once when nobody has signalled and signalWake does
  // not hang on a full counter. Close-on-exec keeps the descriptor out of programs this process
  // starts.
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    if (error) *error = std::string("cannot create an eventfd: ") + std::strerror(errno);
    return false;
  }
  installErrorRecorder();
  screen = DefaultScreen(display);
  root = RootWindow(display, screen);
  visual = DefaultVisual(display, screen);
  depth = DefaultDepth(display, screen);
  gc = XCreateGC(display, root, 0, nullptr);

  const bool littleEndianHost = std::endian::native == std::endian::little;
  const bool serverLittleEndian = ImageByteOrder(display) == LSBFirst;
  // With these masks a pixel value is 0x00RRGGBB, so pure red is 0xFF0000 and framebuffer pixels
  // need no conversion of channels.
  directPixels = (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
                 visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
  if (directPixels) {
    // 24-bit visuals keep 32 bits per pixel in Z format on every server we know; check it.
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool thirtyTwo = false;
    // At 24 bits per pixel each pixel would take three bytes and our four-byte rows would not line
    // up. A depth missing from the list also counts as unsuitable.
    for (int i = 0; i < count; ++i) {
      if (formats[i].depth == depth) thirtyTwo = formats[i].bits_per_pixel == 32;
    }
    if (formats) XFree(formats);
    directPixels = thirtyTwo;
  }

  int major = 0, minor = 0;
  Bool pixmaps = False;
  // The server reads a shared segment as it lies in memory, with no step that could swap bytes, so
  // both sides must agree on byte order. The extension is asked for last, when the other
  // conditions hold. The flag is not final: present clears it when sharing fails.
  sharedMemory = options.useSharedMemory && directPixels && littleEndianHost == serverLittleEndian &&
                 XShmQueryVersion(display, &major, &minor, &pixmaps);
  // The server assigns extension event numbers at run time, so the completion type is an offset
  // from its base. Without shared memory it stays -1, which no X event carries.
  if (sharedMemory) shmCompletionType = XShmGetEventBase(display) + ShmCompletion;

  calibrateClock();

  Bool supported = False;
  // Normally a held key arrives as release and press pairs; in this mode the release comes only
  // when the key really goes up. Both the call and its output flag must say yes.
  detectableRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

  atoms = WmAtoms::intern(display, screen);
  return true;
}

// Expects the lock to be held. The surfaces live on the heap behind unique_ptr, so the pointer
// stays good when the vector grows and ends only when destroySurface erases the entry. Ids start
// at 1, so 0 can stand for no surface.
XSurface* X11Backend::Impl::find(SurfaceId id) const {
  for (const auto& s : surfaces) {
    if (s->id == id) return s.get();
  }
  return nullptr;
}

XSurface* X11Backend::Impl::findWindow(Window window) const {
  for (const auto& s : surfaces) {
    if (s->window == window) return s.get();
  }
  return nullptr;
}

// Creates each font cursor on first use and keeps it for the destructor to free. The table is
// indexed by the numeric value of Shape, so its order must follow that enumeration.
Cursor X11Backend::Impl::cursorFor(Shape shape) {
  static constexpr std::array<unsigned, 7> kFontShapes = {XC_left_ptr,  XC_hand2, XC_xterm,   XC_watch,
                                                          XC_crosshair, XC_fleur, XC_X_cursor};
  const auto index = static_cast<std::size_t>(shape);
  // For XDefineCursor, None means that the window shows its parent's cursor.
  if (index >= cursors.size()) return None;
  if (!cursors[index]) cursors[index] = XCreateFontCursor(display, kFontShapes[index]);
  return cursors[index];
}

// Maps or unmaps the window as the layer's state says. A window manager keeps an icon or a
// task-bar entry for an iconified window; with none, the window simply goes away until restored.
void X11Backend::Impl::updateMapping(XSurface& s) {
  const bool map = s.visible && !s.iconified;
  // Compared with what was last requested, not with what the server has confirmed. If show(true)
  // is followed at once by show(false), mapped is still false, and a test against it would drop
  // the unmap and leave the window on screen.
  if (map == s.wantMapped) return;
  s.wantMapped = map;
  if (map) {
    XMapWindow(display, s.window);
    ++s.pendingMaps;
    return;
  }
  ++s.pendingUnmaps;
  // No mapping is wanted here, so a surface that is still visible must be iconified; a hidden one
  // takes the branches below.
  if (s.visible && detail::hasWindowManager(display, atoms)) {
    XIconifyWindow(display, s.window, screen);
  } else if (s.kind == SurfaceKind::Normal) {
    // Withdrawing tells a window manager too, even while the window is iconic.
    XWithdrawWindow(display, s.window, screen);
  } else {
    // Popups are override-redirect, so no window manager tracks their state and a plain unmap is
    // enough.
    XUnmapWindow(display, s.window);
  }
}

ImageTarget X11Backend::Impl::imageTarget() const {
  return {display, visual, depth, gc, directPixels, shmCompletionType};
}

// A steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two values mean something.
std::uint64_t X11Backend::Impl::now() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------------------------------------
// The backend

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the public header only
// declares that type.
X11Backend::~X11Backend() = default;

std::unique_ptr<X11Backend> X11Backend::open(const Options& options, std::string* error) {
  auto impl = std::make_unique<Impl>();
  if (!impl->init(options, error)) return nullptr;
  return std::unique_ptr<X11Backend>(new X11Backend(std::move(impl)));
}

// The window starts unmapped; show brings it up. The result is 0 when no window was made.
SurfaceId X11Backend::createSurface(SurfaceKind kind, const RECT& screenRect) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  auto s = std::make_unique<XSurface>();
  // The counter moves on even if creation fails below, and destroying a surface does not give its
  // number back, so a stale id does not reach a newer surface.
  s->id = d.nextId++;
  s->kind = kind;
  s->rect = screenRect;

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // no flash of a background before the first present
  // On a resize the server keeps the old pixels at the top left corner. The default gravity would
  // discard them and leave the window without a picture until the next present.
  attributes.bit_gravity = NorthWestGravity;
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(d.display, d.screen);
  attributes.override_redirect = kind == SurfaceKind::Popup ? True : False;
  // Asks the server to keep what lies beneath a popup, which can spare the windows below a repaint
  // when it closes.
  attributes.save_under = kind == SurfaceKind::Popup ? True : False;
  attributes.cursor = d.cursorFor(Shape::Arrow);
  // StructureNotifyMask brings the map, unmap and configure notices that the pending counts and
  // requested rectangles of XSurface are matched against.
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                          StructureNotifyMask;
  const unsigned long mask = CWBackPixmap | CWBitGravity | CWBorderPixel | CWColormap | CWOverrideRedirect |
                             CWSaveUnder | CWCursor | CWEventMask;
  s->window = XCreateWindow(
      d.display, d.root, screenRect.left, screenRect.top, static_cast<unsigned>(widthOf(screenRect)),
      static_cast<unsigned>(heightOf(screenRect)), 0, d.depth, InputOutput, d.visual, mask, &attributes);
  if (!s->window) return 0;
  // Set while the window is still unmapped, because a window manager reads these properties when
  // it first takes charge of the window.
  if (kind == SurfaceKind::Normal) setApplicationWindowHints(d.display, s->window, d.atoms, s->rect);
  d.surfaces.push_back(std::move(s));
  // The local pointer is empty after the move, so the id is read from the stored surface.
  return d.surfaces.back()->id;
}

// Fields that name the surface are cleared first, then its image and window go, and the entry is
// erased last because the steps before it still use it. An unknown id does nothing.
void X11Backend::destroySurface(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  auto it = std::find_if(d.surfaces.begin(), d.surfaces.end(), [id](const auto& s) { return s->id == id; });
  if (it == d.surfaces.end()) return;
  if (d.grab == id) {
    XUngrabPointer(d.display, CurrentTime);
    d.grab = 0;
  }
  if (d.focused == id) d.focused = 0;
  if (d.lastMoveSurface == id) d.lastMoveSurface = 0;
  (*it)->sharedImage.waitUntilRead(d.imageTarget(), (*it)->window);
  (*it)->sharedImage.release();
  XDestroyWindow(d.display, (*it)->window);
  d.surfaces.erase(it);
  // Events for a surface that no longer exists would reach nobody.
  std::erase_if(d.events, [id](const Event& e) { return e.surface == id; });
}

void X11Backend::present(SurfaceId id, const gdi::Surface& pixels, const RECT& dirty) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s || pixels.width <= 0 || pixels.height <= 0) return;
  // Clips the dirty rectangle to the picture, so that no copy reads outside it. For an 800x600
  // picture, {-10, -10, 50, 900} becomes {0, 0, 50, 600}; one that starts at x = 900 ends up with
  // right 800 below left and is dropped.
  const RECT r{std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top),
               std::min<LONG>(pixels.width, dirty.right), std::min<LONG>(pixels.height, dirty.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  const ImageTarget target = d.imageTarget();
  // A window's first picture goes through the connection. A shared segment costs a round trip and
  // a window-sized allocation to set up, which pay off only for a window that paints again.
  const bool firstPicture = !std::exchange(s->presented, true);
  if (d.sharedMemory && !firstPicture) {
    if (s->sharedImage.present(target, s->window, pixels, r)) return;
    // The server shares no memory with us after all: every later frame goes the plain way.
    d.sharedMemory = false;
  }
  // Also reached when the shared attempt just above failed, so that frame is still shown. The
  // cleared flag belongs to the connection and so switches the other surfaces over as well.
  putPlainImage(target, s->window, pixels, r);
}

void X11Backend::setTitle(SurfaceId id, std::string_view utf8) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (XSurface* s = d.find(id)) setTitleProperties(d.display, s->window, d.atoms, utf8);
}

// Takes no guard of its own: setIconImages locks the same mutex, which is not recursive. A null
// icon becomes an empty span, which removes the property.
void X11Backend::setIcon(SurfaceId id, const gdi::Surface* icon) {
  setIconImages(id, icon ? std::span(&icon, 1) : std::span<const gdi::Surface* const>());
}

void X11Backend::setIconImages(SurfaceId id, std::span<const gdi::Surface* const> images) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (XSurface* s = d.find(id)) setIconProperty(d.display, s->window, d.atoms, images);
}

void X11Backend::setOwner(SurfaceId id, SurfaceId owner) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s || s->kind != SurfaceKind::Normal) return;
  // Both 0 and an id that is no longer known give None, which turns the window back into an
  // unowned one.
  const XSurface* o = owner ? d.find(owner) : nullptr;
  setOwnerHints(d.display, s->window, d.atoms, o ? o->window : None);
}

void X11Backend::setCursor(SurfaceId id, Shape shape) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (XSurface* s = d.find(id)) XDefineCursor(d.display, s->window, d.cursorFor(shape));
}

void X11Backend::moveResize(SurfaceId id, const RECT& screenRect) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s || sameRect(s->rect, screenRect)) return;
  // Recorded at once, without waiting for the server's notice, so a repeated call with the same
  // rectangle sends nothing.
  s->rect = screenRect;
  s->requestedRects.push_back(screenRect);
  // Keeps the latest 64 moves; the 65th pushes out the oldest, so the list stays bounded if echoes
  // do not come back.
  if (s->requestedRects.size() > 64) s->requestedRects.pop_front();
  // Must precede the resize: the old hints still pin the window to its former size, and a window
  // manager may hold the new one to them.
  if (s->kind == SurfaceKind::Normal) setFixedSizeHints(d.display, s->window, screenRect);
  // NextRequest gives the serial the following request will carry, so nothing that sends a request
  // may come between these two lines. The hints above send some, hence their place before it.
  s->moveSerial = NextRequest(d.display);
  XMoveResizeWindow(d.display, s->window, screenRect.left, screenRect.top,
                    static_cast<unsigned>(widthOf(screenRect)), static_cast<unsigned>(heightOf(screenRect)));
}

void X11Backend::show(SurfaceId id, bool visible) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s || s->visible == visible) return;
  s->visible = visible;
  d.updateMapping(*s);
}

// Visibility and iconification are kept apart. Iconifying a hidden surface only records the state,
// a later show then maps nothing, and restore finally maps it.
void X11Backend::iconify(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s || s->iconified) return;
  s->iconified = true;
  d.updateMapping(*s);
}

void X11Backend::restore(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s || !s->iconified) return;
  s->iconified = false;
  d.updateMapping(*s);
}

void X11Backend::raise(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (XSurface* s = d.find(id)) XRaiseWindow(d.display, s->window);
}

void X11Backend::focus(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = d.find(id);
  if (!s) return;
  d.focused = id;
  // The server refuses the focus for a window that is not viewable yet; it is given on mapping.
  if (s->mapped) {
    XSetInputFocus(d.display, s->window, RevertToPointerRoot, CurrentTime);
  } else {
    s->focusWhenMapped = true;
  }
}

// An id of 0, or one that is not known, releases the grab.
void X11Backend::grabPointer(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = id ? d.find(id) : nullptr;
  if (!s) {
    if (d.grab != 0) XUngrabPointer(d.display, CurrentTime);
    d.grab = 0;
    return;
  }
  // During the grab the server reports only the pointer events named here, relative to the
  // grabbing window, whichever window lies under the pointer.
  const unsigned mask =
      ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
  const int result =
      XGrabPointer(d.display, s->window, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  // The server refuses when another client holds the pointer or the window is not viewable; 0 then
  // records that nothing is captured.
  d.grab = result == GrabSuccess ? id : 0;
}

RECT X11Backend::workArea() {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  const RECT screen{0, 0, DisplayWidth(d.display, d.screen), DisplayHeight(d.display, d.screen)};
  return workAreaOf(d.display, d.root, screen);
}

SIZE X11Backend::screenSize() {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  return {DisplayWidth(d.display, d.screen), DisplayHeight(d.display, d.screen)};
}

int X11Backend::screenDpi() {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  // Xlib fetched this string when the connection was opened, so resources changed afterwards are
  // not seen here.
  return DpiFromResources(XResourceManagerString(d.display));
}

POINT X11Backend::cursorPos() {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  Window rootReturn = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned state = 0;
  // Waits for a reply, and events may be read along with it; the guard then wakes a thread that is
  // polling.
  XQueryPointer(d.display, d.root, &rootReturn, &child, &rootX, &rootY, &x, &y, &state);
  return {rootX, rootY};
}

void X11Backend::setCursorPos(POINT screen) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  // With no source window and the root as destination, the coordinates are absolute screen
  // positions.
  XWarpPointer(d.display, None, d.root, 0, 0, 0, 0, screen.x, screen.y);
}

std::uint64_t X11Backend::nowMs() { return m_impl->now(); }

// Returns on X input, a wake, activity of the wait source or the time limit; a negative timeout
// sets no limit. The lock is held only for the first check, so other threads can call in during
// the poll. A return does not promise an event: nextEvent decides that.
void X11Backend::waitForEvents(int timeoutMs) {
  Impl& d = *m_impl;
  {
    std::lock_guard lock(d.mutex);
    // What is read already, or buffered by Xlib, would never make the connection readable.
    if (!d.events.empty() || XEventsQueued(d.display, QueuedAfterFlush) > 0) return;
  }
  // The other source's descriptors are polled beside ours, and its time limit shortens the wait:
  // the caller's loop comes back for anything that needs more waiting.
  std::vector<WaitDescriptor> extra;
  WaitSource* source = d.waitSource;
  if (source) {
    const int sourceWait = source->prepare(extra);
    // The shorter limit wins, and a negative one means none: 100 with a source's 16 gives 16, -1
    // with 16 also gives 16, and a source's -1 leaves the timeout alone.
    if (sourceWait >= 0 && (timeoutMs < 0 || sourceWait < timeoutMs)) timeoutMs = sourceWait;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The order matters below: 0 is the connection, 1 the eventfd, and the source's descriptors
  // start at 2.
  std::vector<pollfd> fds{{ConnectionNumber(d.display), POLLIN, 0}, {d.wakeFd, POLLIN, 0}};
  for (const WaitDescriptor& e : extra) fds.push_back({e.fd, e.events, 0});
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Rounding up turns 0.4 ms into 1; rounding down would give 0 and spin until the deadline.
      // The floor of 0 matters because poll takes a negative wait as endless.
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    const int ready = ::poll(fds.data(), fds.size(), wait);
    // The remaining time is worked out again from the deadline, so signals do not lengthen the
    // wait.
    if (ready < 0 && errno == EINTR) continue;
    // poll counts whole milliseconds and may come back a little early: the time is not up yet.
    if (ready == 0 && timeoutMs >= 0 && std::chrono::steady_clock::now() < deadline) continue;
    break;
  }
  // One read resets the counter however many wakes were added. Left set, it would make the next
  // poll return at once.
  if (fds[1].revents & POLLIN) d.clearWake();
  if (source) {
    for (std::size_t i = 0; i < extra.size(); ++i) extra[i].revents = fds[i + 2].revents;
    // Called after a timeout too, since the limit may have been the source's own, and without the
    // lock, so that the source can call the backend.
    source->dispatch(extra);
  }
}

void X11Backend::setWaitSource(WaitSource* source) { m_impl->waitSource = source; }

std::string X11Backend::desktopProperty(std::string_view name) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  // An atom no one has made names no property: asking for it makes none.
  const Atom atom = XInternAtom(d.display, std::string(name).c_str(), True);
  if (atom == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string value;
  // The length is in 32-bit units, so at most 16384 bytes are read and a longer value is cut. Only
  // format 8 is accepted, where count is a number of bytes; a property that is not set reports
  // format 0 and gives an empty string.
  if (XGetWindowProperty(d.display, d.root, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 8) {
    value.assign(reinterpret_cast<const char*>(data), count);
  }
  // Outside the branch above, because Xlib may also hand out a buffer for a format that was not
  // accepted.
  if (data) XFree(data);
  return value;
}

// Events already translated go out first, in order; the connection is drained only when none are
// left. Draining may still yield nothing, hence the second check.
bool X11Backend::nextEvent(Event& event) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (d.events.empty()) d.drain();
  if (d.events.empty()) return false;
  event = d.events.front();
  d.events.pop_front();
  return true;
}

// Takes no lock, so it works while another thread is inside an Xlib call. The eventfd keeps its
// count, so a wake sent just before the poll begins is not lost.
void X11Backend::wake() { m_impl->signalWake(); }

unsigned long X11Backend::windowOf(SurfaceId id) const {
  Impl::Guard guard(*m_impl);
  const XSurface* s = m_impl->find(id);
  return s ? s->window : 0;
}

bool X11Backend::usesSharedMemory() const {
  Impl::Guard guard(*m_impl);
  return m_impl->sharedMemory;
}

bool X11Backend::hasWindowManager() const {
  Impl::Guard guard(*m_impl);
  // Qualified because the member of the same name would otherwise hide the free function.
  return detail::hasWindowManager(m_impl->display, m_impl->atoms);
}

}  // namespace platform::display::x11

namespace platform::display {

std::unique_ptr<Backend> OpenDesktopBackend(std::string* error) {
  return x11::X11Backend::open(x11::Options{}, error);
}

}  // namespace platform::display
