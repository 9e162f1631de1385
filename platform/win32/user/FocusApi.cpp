// Activation, keyboard focus, enabling and disabling, and mouse capture, per thread as on Windows.
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user::detail {

namespace {

bool inTree(const Lock& lock, HWND root, HWND hwnd) {
  return hwnd && root && (hwnd == root || isDescendant(lock, root, hwnd));
}

HWND alive(const Lock& lock, HWND hwnd) { return lockedState(lock).lookup(hwnd) ? hwnd : nullptr; }

// Windows works out the cursor again when the capture ends, as after a move of the mouse: while
// captured no window was asked, so a pointer that left the capturing window keeps that window's
// cursor until the window now under it sets its own (WM_SETCURSOR).
void refreshCursorUnderPointer(const QueuePtr& q) {
  State& s = state();
  HWND top = nullptr;
  POINT cursor{};
  {
    Lock lock(s.mutex);
    if (s.lookup(q->capture)) return;
    if (WindowPtr root = rootOf(lock, s.lookup(q->mouseWindow))) top = root->handle;
    cursor = s.cursorPos;
  }
  if (!top) return;
  const Hit under = hitTest(top, cursor, true);
  if (!under.hwnd) return;
  send(under.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(under.hwnd),
       MAKELPARAM(static_cast<WORD>(under.code), static_cast<WORD>(WM_MOUSEMOVE)));
}

}  // namespace

WindowPtr topLevelForSurface(const Lock& lock, display::SurfaceId surface) {
  const State& s = lockedState(lock);
  if (!surface) return nullptr;
  for (HWND h : s.topLevels) {
    WindowPtr w = s.lookup(h);
    if (w && w->surface == surface) return w;
  }
  return nullptr;
}

HWND setFocusWindow(HWND hwnd) {
  QueuePtr q = currentQueue();
  State& s = state();
  HWND old;
  {
    Lock lock(s.mutex);
    old = alive(lock, q->focus);
    if (old == hwnd) return old;
  }
  if (old) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    Lock lock(s.mutex);
    if (hwnd && !s.lookup(hwnd)) hwnd = nullptr;
    q->focus = hwnd;
    old = alive(lock, old);
  }
  if (hwnd) send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  notifyObserver(platform::user::WindowEvent::FocusChanged, hwnd);
  return old;
}

void activate(HWND top, bool fromDesktop) {
  QueuePtr q = currentQueue();
  State& s = state();
  HWND old = nullptr;
  bool oldMinimized = false;
  bool minimized = false;
  display::SurfaceId surface = 0;
  {
    Lock lock(s.mutex);
    if (top) {
      WindowPtr w = rootOf(lock, s.lookup(top));
      if (!w || w->queue != q || w->life != Life::Alive) return;
      top = w->handle;
      minimized = w->minimized;
      surface = w->surface;
    }
    old = alive(lock, q->active);
    if (old == top) return;
    q->active = top;
    if (top) {
      std::erase(s.topLevels, top);
      s.topLevels.insert(s.topLevels.begin(), top);
    }
    if (WindowPtr o = s.lookup(old)) oldMinimized = o->minimized;
  }
  if (old) {
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldMinimized ? 1 : 0), reinterpret_cast<LPARAM>(top));
  }
  if (!top) {
    notifyObserver(platform::user::WindowEvent::ActiveChanged, nullptr);
    setFocusWindow(nullptr);
    return;
  }
  if (!fromDesktop && surface) {
    display::GetBackend().raise(surface);
    display::GetBackend().focus(surface);
  }
  send(top, WM_NCACTIVATE, TRUE, 0);
  send(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  notifyObserver(platform::user::WindowEvent::ActiveChanged, top);
  // The keyboard focus never stays in a window that is no longer active.
  bool stale = false;
  {
    Lock lock(s.mutex);
    const HWND focus = alive(lock, q->focus);
    stale = focus && !inTree(lock, q->active, focus);
  }
  if (stale) setFocusWindow(nullptr);
}

void claimKeyboard(HWND top) {
  QueuePtr q = currentQueue();
  State& s = state();
  display::SurfaceId surface = 0;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(top);
    if (!w || w->parent || q->active != top || w->minimized || (w->exStyle & WS_EX_NOACTIVATE)) return;
    surface = w->surface;
  }
  if (surface) display::GetBackend().focus(surface);
}

void windowGoingAway(HWND hwnd) {
  QueuePtr q = currentQueue();
  State& s = state();
  bool capture = false;
  bool focus = false;
  bool active = false;
  HWND next = nullptr;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return;
    capture = inTree(lock, hwnd, q->capture);
    focus = inTree(lock, hwnd, q->focus);
    active = q->active == hwnd;
    if (inTree(lock, hwnd, q->tracking.hwnd)) q->tracking = MouseTracking{};
    if (inTree(lock, hwnd, q->mouseWindow)) q->mouseWindow = nullptr;
    if (inTree(lock, hwnd, q->lastClick.hwnd)) q->lastClick = LastClick{};
    if (active) {
      // The owner takes over, else the topmost other window of the thread that can be active.
      WindowPtr owner = s.lookup(w->owner);
      if (owner && owner->visibleFlag() && owner->enabledFlag() && !owner->minimized) {
        next = owner->handle;
      } else {
        for (HWND h : s.topLevels) {
          WindowPtr o = s.lookup(h);
          if (o && h != hwnd && o->queue == q && o->life == Life::Alive && o->visibleFlag() &&
              o->enabledFlag() && !o->minimized && (o->style & WS_CAPTION) == WS_CAPTION) {
            next = h;
            break;
          }
        }
      }
    }
  }
  if (capture) ReleaseCapture();
  if (focus) setFocusWindow(nullptr);
  if (active) activate(next, false);
}

}  // namespace platform::user::detail

using namespace platform::user::detail;

HWND SetFocus(HWND hwnd) {
  QueuePtr q = currentQueue();
  State& s = state();
  HWND previous = nullptr;
  bool needsActivation = false;
  HWND root = nullptr;
  {
    Lock lock(s.mutex);
    previous = s.lookup(q->focus) ? q->focus : nullptr;
    if (hwnd) {
      WindowPtr w = lookupOrFail(lock, hwnd);
      if (!w) return nullptr;
      if (w->queue != q) return nullptr;
      root = rootOf(lock, w)->handle;
      needsActivation = q->active != root;
    }
  }
  // Focusing a window activates its top-level window first.
  if (needsActivation) activate(root, false);
  setFocusWindow(hwnd);
  return previous;
}

HWND GetFocus() {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  return s.lookup(q->focus) ? q->focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND previous = GetActiveWindow();
  if (hwnd && !LockedWindow(hwnd)) return nullptr;
  activate(hwnd, false);
  return previous;
}

HWND GetActiveWindow() {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  return s.lookup(q->active) ? q->active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!LockedWindow(hwnd)) return FALSE;
  activate(hwnd, false);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  QueuePtr me = currentQueue();
  State& s = state();
  bool wasDisabled = false;
  {
    LockedWindow w(hwnd);
    if (!w) return FALSE;
    wasDisabled = !w->enabledFlag();
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  }
  // Documented order: WM_CANCELMODE to a window being disabled, then WM_ENABLE.
  if (!enable) send(hwnd, WM_CANCELMODE, 0, 0);
  bool loseFocus = false;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return wasDisabled ? TRUE : FALSE;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      // A disabled window cannot keep the keyboard focus.
      loseFocus = w->queue == me && inTree(lock, hwnd, w->queue->focus);
    }
  }
  if (loseFocus) setFocusWindow(nullptr);
  send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  notifyObserver(platform::user::WindowEvent::StateChanged, hwnd);
  return wasDisabled ? TRUE : FALSE;
}

HWND SetCapture(HWND hwnd) {
  QueuePtr q = currentQueue();
  State& s = state();
  HWND old = nullptr;
  platform::display::SurfaceId surface = 0;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || w->queue != q) return nullptr;
    old = s.lookup(q->capture) ? q->capture : nullptr;
    q->capture = hwnd;
    if (WindowPtr top = rootOf(lock, w)) surface = top->surface;
  }
  if (old && old != hwnd) send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  platform::display::GetBackend().grabPointer(surface);
  return old;
}

BOOL ReleaseCapture() {
  QueuePtr q = currentQueue();
  State& s = state();
  HWND old = nullptr;
  {
    Lock lock(s.mutex);
    old = s.lookup(q->capture) ? q->capture : nullptr;
    q->capture = nullptr;
  }
  platform::display::GetBackend().grabPointer(0);
  if (old) {
    send(old, WM_CAPTURECHANGED, 0, 0);
    refreshCursorUnderPointer(q);
  }
  return TRUE;
}

HWND GetCapture() {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  return s.lookup(q->capture) ? q->capture : nullptr;
}
