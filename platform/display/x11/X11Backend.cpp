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
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/win32/gdi/surface.h"

#include "platform/display/x11/KeyTable.h"
#include "platform/display/x11/SharedImage.h"
#include "platform/display/x11/WindowGeometry.h"
#include "platform/display/x11/WindowHints.h"
#include "platform/display/x11/XErrors.h"
#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11 {

using namespace detail;

namespace {

constexpr unsigned kButtonMasks = Button1Mask | Button2Mask | Button3Mask;

// The character a key typed, as XLookupString makes it of the key and the modifiers held.
std::uint32_t typedCharacter(XKeyEvent& key) {
  char text[8] = {};
  KeySym typed = NoSymbol;
  const int length = XLookupString(&key, text, sizeof text, &typed, nullptr);
  const auto size = static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text)));
  return characterOf(std::string_view(text, size), typed);
}

struct XSurface {
  SurfaceId id = 0;
  SurfaceKind kind = SurfaceKind::Normal;
  Window window = 0;
  RECT rect{};             // the screen rectangle the layer gave it
  bool visible = false;    // the layer wants it shown
  bool iconified = false;  // minimized, by the layer or by the desktop
  bool mapped = false;     // the server says it is mapped
  // Where our own map and unmap requests lead, and how many of their notices are still to come:
  // a notice beyond those is the desktop's doing.
  bool wantMapped = false;
  int pendingMaps = 0;
  int pendingUnmaps = 0;
  bool reparented = false;  // a window manager put it into a frame of its own
  bool focusWhenMapped = false;
  WindowSharedImage sharedImage;
  std::deque<RECT> requestedRects;  // recent moves of the layer, to tell their echoes apart
};

}  // namespace

struct X11Backend::Impl {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  bool directPixels = false;  // the visual stores 0x00RRGGBB in 32 bits, as our framebuffers do
  bool sharedMemory = false;
  int shmCompletionType = -1;
  bool detectableRepeat = false;

  WmAtoms atoms;
  std::array<Cursor, 7> cursors{};

  int wakeFd = -1;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<XSurface>> surfaces;
  SurfaceId nextId = 1;
  std::deque<Event> events;
  SurfaceId grab = 0;
  SurfaceId focused = 0;  // the surface the layer gave the focus to
  std::unordered_set<unsigned> heldKeys;
  SurfaceId lastMoveSurface = 0;
  POINT lastMove{-1, -1};
  std::optional<unsigned long> serverTime;  // of the event being translated, when it has one
  std::optional<std::uint32_t> clockOffset;

  ~Impl();

  // Every Xlib call runs under this guard. On leaving it sends what was buffered, and if a reply
  // that was read brought events along into Xlib's queue, it wakes the thread that may be
  // polling the connection, which would otherwise not see them.
  class Guard {
   public:
    explicit Guard(const Impl& impl) : m_impl(impl), m_lock(impl.mutex) {}
    ~Guard() {
      XFlush(m_impl.display);
      if (XEventsQueued(m_impl.display, QueuedAlready) > 0) m_impl.signalWake();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    const Impl& m_impl;
    std::unique_lock<std::mutex> m_lock;
  };

  void signalWake() const {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong with an eventfd write.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
  }
  void clearWake() const {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t got = ::read(wakeFd, &value, sizeof value);
  }

  bool init(const Options& options, std::string* error);
  XSurface* find(SurfaceId id) const;
  XSurface* findWindow(Window window) const;
  Cursor cursorFor(Shape shape);
  void updateMapping(XSurface& s);
  ImageTarget imageTarget() const;

  std::uint64_t now() const;
  void push(Event event);
  std::uint64_t clockTimeOf(unsigned long serverTime);
  void calibrateClock();
  void drain();
  void translate(XEvent& ev);
  void translatePointer(XEvent& ev);
  void translateKey(XEvent& ev);
  void translateFocus(XEvent& ev);
  std::uint32_t heldModifiers();
  void translateConfigure(XSurface& s, const XConfigureEvent& ev);
  void answerClientMessage(XSurface& s, XClientMessageEvent& ev);
};

X11Backend::Impl::~Impl() {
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

bool X11Backend::Impl::init(const Options& options, std::string* error) {
  display = XOpenDisplay(options.displayName);
  if (!display) {
    if (error) *error = "cannot connect to the X server";
    return false;
  }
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
  directPixels = (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
                 visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
  if (directPixels) {
    // 24-bit visuals keep 32 bits per pixel in Z format on every server we know; check it.
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool thirtyTwo = false;
    for (int i = 0; i < count; ++i) {
      if (formats[i].depth == depth) thirtyTwo = formats[i].bits_per_pixel == 32;
    }
    if (formats) XFree(formats);
    directPixels = thirtyTwo;
  }

  int major = 0, minor = 0;
  Bool pixmaps = False;
  sharedMemory = options.useSharedMemory && directPixels && littleEndianHost == serverLittleEndian &&
                 XShmQueryVersion(display, &major, &minor, &pixmaps);
  if (sharedMemory) shmCompletionType = XShmGetEventBase(display) + ShmCompletion;

  calibrateClock();

  Bool supported = False;
  detectableRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

  atoms = WmAtoms::intern(display, screen);
  return true;
}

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

Cursor X11Backend::Impl::cursorFor(Shape shape) {
  static constexpr std::array<unsigned, 7> kFontShapes = {XC_left_ptr,  XC_hand2, XC_xterm,   XC_watch,
                                                          XC_crosshair, XC_fleur, XC_X_cursor};
  const auto index = static_cast<std::size_t>(shape);
  if (index >= cursors.size()) return None;
  if (!cursors[index]) cursors[index] = XCreateFontCursor(display, kFontShapes[index]);
  return cursors[index];
}

std::uint64_t X11Backend::Impl::now() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------------------------------------
// Mapping

// Maps or unmaps the window as the layer's state says. A window manager keeps an icon or a
// task-bar entry for an iconified window; with none, the window simply goes away until restored.
void X11Backend::Impl::updateMapping(XSurface& s) {
  const bool map = s.visible && !s.iconified;
  if (map == s.wantMapped) return;
  s.wantMapped = map;
  if (map) {
    XMapWindow(display, s.window);
    ++s.pendingMaps;
    return;
  }
  ++s.pendingUnmaps;
  if (s.visible && detail::hasWindowManager(display, atoms)) {
    XIconifyWindow(display, s.window, screen);
  } else if (s.kind == SurfaceKind::Normal) {
    // Withdrawing tells a window manager too, even while the window is iconic.
    XWithdrawWindow(display, s.window, screen);
  } else {
    XUnmapWindow(display, s.window);
  }
}

ImageTarget X11Backend::Impl::imageTarget() const {
  return {display, visual, depth, gc, directPixels, shmCompletionType};
}

// ---------------------------------------------------------------------------------------------
// Events

void X11Backend::Impl::push(Event event) {
  event.timeMs = serverTime ? clockTimeOf(*serverTime) : now();
  events.push_back(event);
}

// Input carries the server's time of the event. A thread busy for a while reads several events at
// once, and double clicks and tooltip delays depend on the time between them, so that spacing is
// kept: the smallest gap seen between our clock and the server's (both in milliseconds, the
// server's wrapping at 32 bits) is taken as the offset between the two clocks.
std::uint64_t X11Backend::Impl::clockTimeOf(unsigned long server) {
  const std::uint64_t clock = now();
  const auto gap =
      static_cast<std::uint32_t>(static_cast<std::uint32_t>(clock) - static_cast<std::uint32_t>(server));
  if (!clockOffset || gap < *clockOffset) clockOffset = gap;
  return clock - (gap - *clockOffset);
}

// The server's clock now: the time of the notice of a property change, the one round trip that
// tells it.
void X11Backend::Impl::calibrateClock() {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const Window probe =
      XCreateWindow(display, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
  const Atom name = XInternAtom(display, "_CB_CLOCK", False);
  XChangeProperty(display, probe, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent ev;
  XWindowEvent(display, probe, PropertyChangeMask, &ev);
  XDestroyWindow(display, probe);
  clockTimeOf(ev.xproperty.time);
}

namespace {

std::optional<unsigned long> serverTimeOf(const XEvent& ev) {
  switch (ev.type) {
    case KeyPress:
    case KeyRelease:
      return ev.xkey.time;
    case ButtonPress:
    case ButtonRelease:
      return ev.xbutton.time;
    case MotionNotify:
      return ev.xmotion.time;
    case EnterNotify:
    case LeaveNotify:
      return ev.xcrossing.time;
    default:
      return std::nullopt;
  }
}

}  // namespace

void X11Backend::Impl::drain() {
  while (XPending(display) > 0) {
    XEvent ev;
    XNextEvent(display, &ev);
    translate(ev);
  }
}

void X11Backend::Impl::translatePointer(XEvent& ev) {
  Event e;
  switch (ev.type) {
    case MotionNotify: {
      XSurface* s = findWindow(ev.xmotion.window);
      if (!s) return;
      e.kind = kMouseMove;
      e.surface = s->id;
      e.screen = {ev.xmotion.x_root, ev.xmotion.y_root};
      e.modifiers = modifiersOf(ev.xmotion.state);
      break;
    }
    case EnterNotify: {
      // A window that appears under a resting pointer, or one the pointer crosses into, learns
      // where the pointer is as Windows reports it: with a mouse move.
      XSurface* s = findWindow(ev.xcrossing.window);
      if (!s || ev.xcrossing.mode != NotifyNormal || ev.xcrossing.detail == NotifyInferior) return;
      e.kind = kMouseMove;
      e.surface = s->id;
      e.screen = {ev.xcrossing.x_root, ev.xcrossing.y_root};
      e.modifiers = modifiersOf(ev.xcrossing.state);
      break;
    }
    case LeaveNotify: {
      XSurface* s = findWindow(ev.xcrossing.window);
      if (!s || ev.xcrossing.detail == NotifyInferior || ev.xcrossing.mode == NotifyGrab) return;
      // While a button is held or the pointer is grabbed, the surface keeps the pointer.
      if (grab != 0 || (ev.xcrossing.state & kButtonMasks)) return;
      e.kind = kPointerLeft;
      e.surface = s->id;
      e.screen = {ev.xcrossing.x_root, ev.xcrossing.y_root};
      e.modifiers = modifiersOf(ev.xcrossing.state);
      lastMoveSurface = 0;
      push(e);
      return;
    }
    case ButtonPress:
    case ButtonRelease: {
      XSurface* s = findWindow(ev.xbutton.window);
      if (!s) return;
      const bool press = ev.type == ButtonPress;
      e.surface = s->id;
      e.screen = {ev.xbutton.x_root, ev.xbutton.y_root};
      e.modifiers = modifiersOf(ev.xbutton.state);
      switch (ev.xbutton.button) {
        case Button1:
          e.button = MouseButton::Left;
          break;
        case Button2:
          e.button = MouseButton::Middle;
          break;
        case Button3:
          e.button = MouseButton::Right;
          break;
        case Button4:
        case Button5:
          // The wheel comes as a press and release of buttons 4 (away from the user) and 5;
          // one notch is Windows' WHEEL_DELTA.
          if (!press) return;
          e.kind = kWheel;
          e.wheelDelta = ev.xbutton.button == Button4 ? 120 : -120;
          push(e);
          return;
        default:
          return;
      }
      e.kind = press ? kButtonDown : kButtonUp;
      push(e);
      return;
    }
    default:
      return;
  }
  // Moves: one per place, however many ways the server tells of it.
  if (e.surface == lastMoveSurface && e.screen.x == lastMove.x && e.screen.y == lastMove.y) return;
  lastMoveSurface = e.surface;
  lastMove = e.screen;
  push(e);
}

void X11Backend::Impl::translateKey(XEvent& ev) {
  XSurface* s = findWindow(ev.xkey.window);
  if (!s) return;
  const unsigned code = ev.xkey.keycode;
  Event e;
  e.surface = s->id;
  e.screen = {ev.xkey.x_root, ev.xkey.y_root};
  e.modifiers = modifiersOf(ev.xkey.state);
  e.key = keyCodeOf(XLookupKeysym(&ev.xkey, 0));
  if (ev.type == KeyRelease) {
    // Without detectable auto-repeat the server sends a release and a press with the same time
    // for every repeat; the release is dropped and the press counts as a repeat.
    if (!detectableRepeat && XEventsQueued(display, QueuedAfterReading) > 0) {
      XEvent next;
      XPeekEvent(display, &next);
      if (next.type == KeyPress && next.xkey.keycode == code && next.xkey.time == ev.xkey.time) return;
    }
    heldKeys.erase(code);
    if (e.key == 0) return;
    e.kind = kKeyUp;
    push(e);
    return;
  }
  e.kind = kKeyDown;
  e.repeat = !heldKeys.insert(code).second;
  e.character = typedCharacter(ev.xkey);
  if (e.key == 0 && e.character == 0) return;
  push(e);
}

// The modifier keys and buttons held now, from the server.
std::uint32_t X11Backend::Impl::heldModifiers() {
  Window rootReturn = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned state = 0;
  if (!XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &state)) return 0;
  return modifiersOf(state);
}

void X11Backend::Impl::translateFocus(XEvent& ev) {
  XSurface* s = findWindow(ev.xfocus.window);
  if (!s) return;
  const int detail = ev.xfocus.detail;
  if (detail == NotifyInferior || detail == NotifyPointer || detail == NotifyPointerRoot ||
      detail == NotifyDetailNone) {
    return;
  }
  Event e;
  e.surface = s->id;
  if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) {
    // The desktop took the keyboard for a while (a window manager's own menu on Alt+Space): keys
    // that came up meanwhile were never reported. When it gives the keyboard back, the layer
    // learns what is held now.
    heldKeys.clear();
    if (ev.type != FocusIn || ev.xfocus.mode != NotifyUngrab || focused != s->id) return;
    e.kind = kKeyboardState;
    e.modifiers = heldModifiers();
    push(e);
    return;
  }
  if (ev.type == FocusIn) {
    // The focus the layer gave itself is no news to it.
    if (focused == s->id) return;
    focused = s->id;
    e.kind = kFocusIn;
    e.modifiers = heldModifiers();
  } else {
    if (focused != s->id) return;
    focused = 0;
    heldKeys.clear();
    e.kind = kFocusOut;
  }
  push(e);
}

// A window manager tells where it put a window with a synthetic ConfigureNotify in root
// coordinates; without a frame around the window the server's own notice says the same. Moves the
// layer asked for come back the same way and are recognised as its own.
void X11Backend::Impl::translateConfigure(XSurface& s, const XConfigureEvent& ev) {
  if (!ev.send_event && s.reparented) return;
  const RECT rect{ev.x, ev.y, ev.x + ev.width, ev.y + ev.height};
  auto own = std::find_if(s.requestedRects.begin(), s.requestedRects.end(),
                          [&](const RECT& r) { return sameRect(r, rect); });
  if (own != s.requestedRects.end()) {
    s.requestedRects.erase(s.requestedRects.begin(), own + 1);
    return;
  }
  if (sameRect(rect, s.rect)) return;
  s.rect = rect;
  Event e;
  e.kind = kConfigured;
  e.surface = s.id;
  e.rect = rect;
  push(e);
}

void X11Backend::Impl::answerClientMessage(XSurface& s, XClientMessageEvent& ev) {
  if (ev.message_type != atoms.wmProtocols || ev.format != 32) return;
  const auto protocol = static_cast<Atom>(ev.data.l[0]);
  if (protocol == atoms.wmDeleteWindow) {
    Event e;
    e.kind = kCloseRequest;
    e.surface = s.id;
    push(e);
  } else if (protocol == atoms.netWmPing) {
    // The window manager asks whether the program still answers: send the message back to root.
    XEvent reply{};
    reply.xclient = ev;
    reply.xclient.window = root;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  }
}

void X11Backend::Impl::translate(XEvent& ev) {
  serverTime = serverTimeOf(ev);
  if (sharedMemory && ev.type == shmCompletionType) {
    auto* done = reinterpret_cast<XShmCompletionEvent*>(&ev);
    if (XSurface* s = findWindow(done->drawable)) s->sharedImage.markRead();
    return;
  }
  switch (ev.type) {
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case ButtonPress:
    case ButtonRelease:
      translatePointer(ev);
      return;
    case KeyPress:
    case KeyRelease:
      translateKey(ev);
      return;
    case FocusIn:
    case FocusOut:
      translateFocus(ev);
      return;
    case MappingNotify:
      if (ev.xmapping.request != MappingPointer) XRefreshKeyboardMapping(&ev.xmapping);
      return;
    default:
      break;
  }
  XSurface* s = findWindow(ev.xany.window);
  if (!s) return;
  Event e;
  e.surface = s->id;
  switch (ev.type) {
    case Expose:
      e.kind = kExpose;
      e.rect = {ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                ev.xexpose.y + ev.xexpose.height};
      push(e);
      return;
    case MapNotify:
      s->mapped = true;
      if (s->focusWhenMapped) {
        s->focusWhenMapped = false;
        if (focused == s->id) XSetInputFocus(display, s->window, RevertToPointerRoot, CurrentTime);
      }
      if (s->pendingMaps > 0) {
        --s->pendingMaps;
        return;
      }
      // Mapped by the desktop while minimized: the desktop restored it.
      s->wantMapped = true;
      if (s->iconified && s->visible) {
        s->iconified = false;
        e.kind = kRestored;
        push(e);
      }
      return;
    case UnmapNotify:
      s->mapped = false;
      if (s->pendingUnmaps > 0) {
        --s->pendingUnmaps;
        return;
      }
      // Unmapped by the desktop though the layer wants it shown: the desktop minimized it.
      s->wantMapped = false;
      if (s->visible && !s->iconified && s->kind == SurfaceKind::Normal) {
        s->iconified = true;
        e.kind = kIconified;
        push(e);
      }
      return;
    case ReparentNotify:
      s->reparented = ev.xreparent.parent != root;
      return;
    case ConfigureNotify:
      if (ev.xconfigure.window == s->window) translateConfigure(*s, ev.xconfigure);
      return;
    case ClientMessage:
      answerClientMessage(*s, ev.xclient);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// The backend

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

X11Backend::~X11Backend() = default;

std::unique_ptr<X11Backend> X11Backend::open(const Options& options, std::string* error) {
  auto impl = std::make_unique<Impl>();
  if (!impl->init(options, error)) return nullptr;
  return std::unique_ptr<X11Backend>(new X11Backend(std::move(impl)));
}

SurfaceId X11Backend::createSurface(SurfaceKind kind, const RECT& screenRect) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  auto s = std::make_unique<XSurface>();
  s->id = d.nextId++;
  s->kind = kind;
  s->rect = screenRect;

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // no flash of a background before the first present
  attributes.bit_gravity = NorthWestGravity;
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(d.display, d.screen);
  attributes.override_redirect = kind == SurfaceKind::Popup ? True : False;
  attributes.save_under = kind == SurfaceKind::Popup ? True : False;
  attributes.cursor = d.cursorFor(Shape::Arrow);
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                          StructureNotifyMask;
  const unsigned long mask = CWBackPixmap | CWBitGravity | CWBorderPixel | CWColormap | CWOverrideRedirect |
                             CWSaveUnder | CWCursor | CWEventMask;
  s->window = XCreateWindow(
      d.display, d.root, screenRect.left, screenRect.top, static_cast<unsigned>(widthOf(screenRect)),
      static_cast<unsigned>(heightOf(screenRect)), 0, d.depth, InputOutput, d.visual, mask, &attributes);
  if (!s->window) return 0;
  if (kind == SurfaceKind::Normal) setApplicationWindowHints(d.display, s->window, d.atoms, s->rect);
  d.surfaces.push_back(std::move(s));
  return d.surfaces.back()->id;
}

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
  const RECT r{std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top),
               std::min<LONG>(pixels.width, dirty.right), std::min<LONG>(pixels.height, dirty.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  const ImageTarget target = d.imageTarget();
  if (d.sharedMemory) {
    if (s->sharedImage.present(target, s->window, pixels, r)) return;
    // The server shares no memory with us after all: every later frame goes the plain way.
    d.sharedMemory = false;
  }
  putPlainImage(target, s->window, pixels, r);
}

void X11Backend::setTitle(SurfaceId id, std::string_view utf8) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (XSurface* s = d.find(id)) setTitleProperties(d.display, s->window, d.atoms, utf8);
}

void X11Backend::setIcon(SurfaceId id, const gdi::Surface* icon) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (XSurface* s = d.find(id)) setIconProperty(d.display, s->window, d.atoms, icon);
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
  s->rect = screenRect;
  s->requestedRects.push_back(screenRect);
  if (s->requestedRects.size() > 64) s->requestedRects.pop_front();
  if (s->kind == SurfaceKind::Normal) setFixedSizeHints(d.display, s->window, screenRect);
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

void X11Backend::grabPointer(SurfaceId id) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XSurface* s = id ? d.find(id) : nullptr;
  if (!s) {
    if (d.grab != 0) XUngrabPointer(d.display, CurrentTime);
    d.grab = 0;
    return;
  }
  const unsigned mask =
      ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
  const int result =
      XGrabPointer(d.display, s->window, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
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

POINT X11Backend::cursorPos() {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  Window rootReturn = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned state = 0;
  XQueryPointer(d.display, d.root, &rootReturn, &child, &rootX, &rootY, &x, &y, &state);
  return {rootX, rootY};
}

void X11Backend::setCursorPos(POINT screen) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  XWarpPointer(d.display, None, d.root, 0, 0, 0, 0, screen.x, screen.y);
}

std::uint64_t X11Backend::nowMs() { return m_impl->now(); }

void X11Backend::waitForEvents(int timeoutMs) {
  Impl& d = *m_impl;
  {
    std::lock_guard lock(d.mutex);
    // What is read already, or buffered by Xlib, would never make the connection readable.
    if (!d.events.empty() || XEventsQueued(d.display, QueuedAfterFlush) > 0) return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::array<pollfd, 2> fds{{{ConnectionNumber(d.display), POLLIN, 0}, {d.wakeFd, POLLIN, 0}}};
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno == EINTR) continue;
    // poll counts whole milliseconds and may come back a little early: the time is not up yet.
    if (ready == 0 && timeoutMs >= 0 && std::chrono::steady_clock::now() < deadline) continue;
    break;
  }
  if (fds[1].revents & POLLIN) d.clearWake();
}

bool X11Backend::nextEvent(Event& event) {
  Impl& d = *m_impl;
  Impl::Guard guard(d);
  if (d.events.empty()) d.drain();
  if (d.events.empty()) return false;
  event = d.events.front();
  d.events.pop_front();
  return true;
}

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
  return detail::hasWindowManager(m_impl->display, m_impl->atoms);
}

}  // namespace platform::display::x11
