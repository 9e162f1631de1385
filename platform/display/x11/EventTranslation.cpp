// Event translation: what the X server reports, turned into the layer's display::Event. Input
// keeps the server's spacing in time; pointer moves come once per place; keys get the key table's
// codes and text; focus, mapping and configure notices that only echo the layer's own requests are
// dropped, so that what remains is the desktop's doing. These are members of X11Backend::Impl,
// since translating reads and updates the backend's surfaces, focus and grab.
#include "platform/display/x11/X11BackendImpl.h"

#include <algorithm>

#include "platform/display/x11/KeyTable.h"
#include "platform/display/x11/WindowGeometry.h"

namespace platform::display::x11 {

using namespace detail;

namespace {

constexpr unsigned kButtonMasks = Button1Mask | Button2Mask | Button3Mask;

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

// The character a key typed, as XLookupString makes it of the key and the modifiers held.
std::uint32_t typedCharacter(XKeyEvent& key) {
  char text[8] = {};
  KeySym typed = NoSymbol;
  const int length = XLookupString(&key, text, sizeof text, &typed, nullptr);
  const auto size = static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text)));
  return characterOf(std::string_view(text, size), typed);
}

}  // namespace

void X11Backend::Impl::push(Event event) {
  event.timeMs = serverTime ? clockTimeOf(*serverTime) : now();
  events.push_back(event);
}

// ---------------------------------------------------------------------------------------------
// The server's clock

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

// ---------------------------------------------------------------------------------------------
// Reading and dispatching

void X11Backend::Impl::drain() {
  while (XPending(display) > 0) {
    XEvent ev;
    XNextEvent(display, &ev);
    translate(ev);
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
  switch (ev.type) {
    case Expose: {
      Event e;
      e.kind = kExpose;
      e.surface = s->id;
      e.rect = {ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                ev.xexpose.y + ev.xexpose.height};
      push(e);
      return;
    }
    case MapNotify:
      translateMap(*s);
      return;
    case UnmapNotify:
      translateUnmap(*s);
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
// Input

void X11Backend::Impl::translatePointer(XEvent& ev) {
  Event e;
  switch (ev.type) {
    case MotionNotify: {
      XSurface* s = findWindow(ev.xmotion.window);
      if (!s) return;
      learnPlace(*s, ev, {ev.xmotion.x, ev.xmotion.y}, {ev.xmotion.x_root, ev.xmotion.y_root},
                 ev.xmotion.state);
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
      learnPlace(*s, ev, {ev.xcrossing.x, ev.xcrossing.y}, {ev.xcrossing.x_root, ev.xcrossing.y_root},
                 ev.xcrossing.state);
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
      learnPlace(*s, ev, {ev.xbutton.x, ev.xbutton.y}, {ev.xbutton.x_root, ev.xbutton.y_root},
                 ev.xbutton.state);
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

// A window manager moves a window by moving the frame it put the window in. It should tell the
// window where it went with a synthetic ConfigureNotify, but not every one does: weston's, which
// places the windows of XWayland, moves its frames without a word. Every pointer event says where
// the window really is, as the pointer's place on the screen less its place in the window; where
// that disagrees with the layer's rectangle, the desktop moved the window, and the layer learns it
// before the input is placed by it. Not while a button is held or the layer holds the pointer:
// the layer may then be dragging the window itself, faster than a window manager carries the
// moves out, and the pointer would find the window a move or two behind. Nor from an event older
// than the layer's latest move, which shows the place the window has just left.
void X11Backend::Impl::learnPlace(XSurface& s, const XEvent& ev, POINT inWindow, POINT onScreen,
                                  unsigned buttons) {
  if (grab != 0 || (buttons & kButtonMasks) || ev.xany.serial < s.moveSerial) return;
  const POINT origin{onScreen.x - inWindow.x, onScreen.y - inWindow.y};
  if (origin.x == s.rect.left && origin.y == s.rect.top) return;
  s.rect = {origin.x, origin.y, origin.x + widthOf(s.rect), origin.y + heightOf(s.rect)};
  Event e;
  e.kind = kConfigured;
  e.surface = s.id;
  e.rect = s.rect;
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

// ---------------------------------------------------------------------------------------------
// What the desktop does with the windows

void X11Backend::Impl::translateMap(XSurface& s) {
  s.mapped = true;
  if (s.focusWhenMapped) {
    s.focusWhenMapped = false;
    if (focused == s.id) XSetInputFocus(display, s.window, RevertToPointerRoot, CurrentTime);
  }
  if (s.pendingMaps > 0) {
    --s.pendingMaps;
    return;
  }
  // Mapped by the desktop while minimized: the desktop restored it.
  s.wantMapped = true;
  if (s.iconified && s.visible) {
    s.iconified = false;
    Event e;
    e.kind = kRestored;
    e.surface = s.id;
    push(e);
  }
}

void X11Backend::Impl::translateUnmap(XSurface& s) {
  s.mapped = false;
  if (s.pendingUnmaps > 0) {
    --s.pendingUnmaps;
    return;
  }
  // Unmapped by the desktop though the layer wants it shown: the desktop minimized it.
  s.wantMapped = false;
  if (s.visible && !s.iconified && s.kind == SurfaceKind::Normal) {
    s.iconified = true;
    Event e;
    e.kind = kIconified;
    e.surface = s.id;
    push(e);
  }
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
    // The echo of the latest move is news only if the layer learnt of another place meanwhile.
    if (!s.requestedRects.empty() || sameRect(rect, s.rect)) return;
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

}  // namespace platform::display::x11
