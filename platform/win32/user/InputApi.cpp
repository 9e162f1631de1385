// Input: display events become mouse and keyboard messages on the thread that owns the window,
// with hit-testing, capture, mouse activation, double clicks, leave tracking and cursors.
#include <cstdlib>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user::detail {

namespace {

constexpr UINT kDoubleClickMs = 500;
constexpr UINT kNonClientOffset = WM_MOUSEMOVE - WM_NCMOUSEMOVE;  // client and NC messages pair up

// The standard cursors: small values that no GDI handle ever takes.
constexpr std::uintptr_t kCursorBase = 0x100000;

struct SystemCursor {
  WORD id;
  display::CursorShape shape;
};
constexpr SystemCursor kCursors[] = {
    {32512, display::CursorShape::Arrow}, {32513, display::CursorShape::IBeam},
    {32514, display::CursorShape::Wait},  {32515, display::CursorShape::Cross},
    {32646, display::CursorShape::SizeAll}, {32648, display::CursorShape::No},
    {32649, display::CursorShape::Hand},
};

display::CursorShape shapeOf(HCURSOR cursor) {
  const auto value = reinterpret_cast<std::uintptr_t>(cursor);
  for (const auto& c : kCursors) {
    if (value == kCursorBase + c.id) return c.shape;
  }
  return display::CursorShape::Arrow;
}

bool rectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

LPARAM packPoint(POINT p) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

UINT clientMessageFor(const display::Event& e) {
  if (e.kind == display::EventKind::MouseMove) return WM_MOUSEMOVE;
  const bool down = e.kind == display::EventKind::ButtonDown;
  switch (e.button) {
    case display::MouseButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case display::MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case display::MouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
  return WM_MOUSEMOVE;
}

// Mouse key flags after the event: a button is in the flags of its own down message, not of its up.
WPARAM keyFlags(const display::Event& e) {
  std::uint32_t m = e.modifiers;
  std::uint32_t bit = 0;
  if (e.kind == display::EventKind::ButtonDown || e.kind == display::EventKind::ButtonUp) {
    bit = e.button == display::MouseButton::Left    ? display::ModLeftButton
          : e.button == display::MouseButton::Right ? display::ModRightButton
                                                    : display::ModMiddleButton;
    m = e.kind == display::EventKind::ButtonDown ? (m | bit) : (m & ~bit);
  }
  WPARAM flags = 0;
  if (m & display::ModLeftButton) flags |= MK_LBUTTON;
  if (m & display::ModRightButton) flags |= MK_RBUTTON;
  if (m & display::ModMiddleButton) flags |= MK_MBUTTON;
  if (m & display::ModShift) flags |= MK_SHIFT;
  if (m & display::ModControl) flags |= MK_CONTROL;
  return flags;
}

void setKey(const Lock& lock, int vk, bool down) {
  BYTE& k = lockedState(lock).keys[vk & 0xFF];
  if (down && !(k & 0x80)) k ^= 0x01;  // toggled on each press
  k = down ? (k | 0x80) : (k & ~0x80);
}

// The modifier keys as the event says they are held. Every event carries them, so a release the
// layer never saw (the desktop had the keyboard at the time) cannot leave a key held for good.
void syncModifierKeys(const Lock& lock, std::uint32_t modifiers) {
  setKey(lock, VK_SHIFT, modifiers & display::ModShift);
  setKey(lock, VK_CONTROL, modifiers & display::ModControl);
  setKey(lock, VK_MENU, modifiers & display::ModAlt);
}

void refreshModifierKeys(std::uint32_t modifiers) {
  Lock lock(state().mutex);
  syncModifierKeys(lock, modifiers);
}

void syncMouseKeys(const Lock& lock, const display::Event& e) {
  const WPARAM flags = keyFlags(e);
  setKey(lock, VK_LBUTTON, flags & MK_LBUTTON);
  setKey(lock, VK_RBUTTON, flags & MK_RBUTTON);
  setKey(lock, VK_MBUTTON, flags & MK_MBUTTON);
  syncModifierKeys(lock, e.modifiers);
}

// Whether leaving the tracked window (or its client area) happened with the pointer now at `under`.
bool leftTracked(const MouseTracking& t, const Hit& under) {
  if (under.hwnd != t.hwnd) return true;
  return (t.flags & TME_NONCLIENT) ? under.code == HTCLIENT : under.code != HTCLIENT;
}

MSG leaveMessage(const MouseTracking& t, const display::Event& e) {
  const UINT msg = (t.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE;
  return MSG{t.hwnd, msg, 0, 0, static_cast<DWORD>(e.timeMs), e.screen};
}

// Decides between a down and a double click: same window, button and area kind, within the
// double-click time and the SM_CXDOUBLECLK x SM_CYDOUBLECLK box. A double click ends the sequence,
// so a third click is a plain down. Client-area double clicks need CS_DBLCLKS.
bool isDoubleClick(const Lock& lock, ThreadQueue& q, const Window& target, UINT button, bool client,
                   const display::Event& e) {
  assertHeld(lock);
  LastClick& last = q.lastClick;
  const int boxX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
  const int boxY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  const bool second = !last.consumed && last.hwnd == target.handle && last.button == button &&
                      last.client == client && e.timeMs - last.time <= kDoubleClickMs &&
                      std::abs(e.screen.x - last.screen.x) <= boxX &&
                      std::abs(e.screen.y - last.screen.y) <= boxY;
  if (second) {
    last.consumed = true;
    return !client || (target.cls->style & CS_DBLCLKS);
  }
  last = LastClick{target.handle, button, client, e.timeMs, e.screen, false};
  return false;
}

// A click on a disabled top-level window (the owner of a modal dialog) brings the dialog forward.
void activateEnabledPopup(HWND owner) {
  HWND popup = GetWindow(owner, GW_ENABLEDPOPUP);
  if (popup) activate(popup, false);
  MessageBeep(0);
}

std::vector<MSG> mouseEvent(const display::Event& e) {
  QueuePtr q = currentQueue();
  State& s = state();
  HWND top = nullptr;
  {
    Lock lock(s.mutex);
    s.cursorPos = e.screen;
    syncMouseKeys(lock, e);
    if (e.kind == display::EventKind::ButtonDown) s.lastInputFromKeyboard = false;
    if (WindowPtr w = topLevelForSurface(lock, e.surface)) top = w->handle;
  }
  const Hit under = top ? hitTest(top, e.screen, true) : Hit{};
  const UINT clientMsg = clientMessageFor(e);
  std::vector<MSG> out;
  HWND capture = nullptr;
  {
    Lock lock(s.mutex);
    capture = s.lookup(q->capture) ? q->capture : nullptr;
    if (q->tracking.hwnd && !s.lookup(q->tracking.hwnd)) q->tracking = MouseTracking{};
    if (q->tracking.hwnd && leftTracked(q->tracking, under)) {
      out.push_back(leaveMessage(q->tracking, e));
      q->tracking = MouseTracking{};
    }
    q->mouseWindow = under.hwnd;
  }
  // The window under the pointer chooses the cursor, unless the mouse is captured.
  if (!capture && under.hwnd) {
    send(under.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(under.hwnd),
         MAKELPARAM(static_cast<WORD>(under.code), static_cast<WORD>(clientMsg)));
  }
  const HWND target = capture ? capture : under.hwnd;
  const LRESULT code = capture ? HTCLIENT : under.code;
  if (!target) return out;

  if (e.kind == display::EventKind::ButtonDown) {
    if (code == HTERROR) {
      activateEnabledPopup(target);
      return out;
    }
    HWND root = GetAncestor(target, GA_ROOT);
    bool activatable = false;
    {
      Lock lock(s.mutex);
      WindowPtr r = s.lookup(root);
      activatable = r && q->active != root && !(r->exStyle & WS_EX_NOACTIVATE);
    }
    if (activatable) {
      const LRESULT how = send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                               MAKELPARAM(static_cast<WORD>(code), static_cast<WORD>(clientMsg)));
      if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) activate(root, false);
      if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return out;
    } else {
      // A click on the active window takes the keyboard back for it: without a window manager
      // nothing else would, once the desktop gave it elsewhere.
      claimKeyboard(root);
    }
  }

  Lock lock(s.mutex);
  WindowPtr w = s.lookup(target);
  if (!w) return out;
  const bool client = code == HTCLIENT;
  UINT msg = client ? clientMsg : clientMsg - kNonClientOffset;
  if (e.kind == display::EventKind::ButtonDown && isDoubleClick(lock, *q, *w, clientMsg, client, e)) {
    msg += 2;  // the DBLCLK message follows its DOWN message
  }
  MSG m{target, msg, 0, 0, static_cast<DWORD>(e.timeMs), e.screen};
  if (client) {
    const POINT origin = clientOriginOnScreen(lock, *w);
    m.wParam = keyFlags(e);
    m.lParam = packPoint(POINT{e.screen.x - origin.x, e.screen.y - origin.y});
  } else {
    m.wParam = static_cast<WPARAM>(code);
    m.lParam = packPoint(e.screen);
  }
  out.push_back(m);
  return out;
}

std::vector<MSG> pointerLeft(const display::Event& e) {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  s.cursorPos = e.screen;
  q->mouseWindow = nullptr;
  std::vector<MSG> out;
  if (q->tracking.hwnd && s.lookup(q->tracking.hwnd)) out.push_back(leaveMessage(q->tracking, e));
  q->tracking = MouseTracking{};
  return out;
}

std::vector<MSG> wheelEvent(const display::Event& e) {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  s.cursorPos = e.screen;
  // The wheel goes to the focus window, as keys do.
  HWND target = s.lookup(q->focus) ? q->focus : (s.lookup(q->active) ? q->active : nullptr);
  if (!target) return {};
  const WPARAM wp = MAKEWPARAM(static_cast<WORD>(keyFlags(e)), static_cast<WORD>(static_cast<SHORT>(e.wheelDelta)));
  return {MSG{target, WM_MOUSEWHEEL, wp, packPoint(e.screen), static_cast<DWORD>(e.timeMs), e.screen}};
}

std::vector<MSG> keyEvent(const display::Event& e) {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  const bool down = e.kind == display::EventKind::KeyDown;
  const int vk = e.key & 0xFF;
  // The event's modifiers are those held before it: a modifier's own press and release are
  // counted as the event itself says.
  syncModifierKeys(lock, e.modifiers);
  setKey(lock, vk, down);
  if (down) s.lastInputFromKeyboard = true;
  const bool alt = (e.modifiers & display::ModAlt) || vk == VK_MENU;
  const bool control = (e.modifiers & display::ModControl) || vk == VK_CONTROL;
  bool sys = (alt && !control) || vk == VK_F10;
  HWND target = s.lookup(q->focus) ? q->focus : nullptr;
  if (!target) {
    // Without a focus window the active window gets the keys as system keys.
    target = s.lookup(q->active) ? q->active : nullptr;
    sys = true;
  }
  if (!target) return {};
  char ch = e.character ? fromCodePoint(e.character) : 0;
  if (control && !alt && vk >= 'A' && vk <= 'Z') ch = static_cast<char>(vk - 'A' + 1);
  LPARAM lp = 1 | (static_cast<LPARAM>(static_cast<unsigned char>(ch)) << 16);
  if (alt) lp |= LPARAM{1} << 29;
  if (down && e.repeat) lp |= LPARAM{1} << 30;
  if (!down) lp |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  return {MSG{target, msg, static_cast<WPARAM>(vk), lp, static_cast<DWORD>(e.timeMs), s.cursorPos}};
}

// Runs the thread's pointer watchers, with the lock released, dropping those of dead windows.
void notifyPointerWatchers() {
  QueuePtr q = currentQueue();
  State& s = state();
  std::vector<PointerWatcher> due;
  {
    Lock lock(s.mutex);
    std::erase_if(q->pointerWatchers, [&s](const auto& entry) { return !s.lookup(entry.first); });
    for (const auto& entry : q->pointerWatchers) due.push_back(entry.second);
  }
  for (const auto& watcher : due) watcher();
}

}  // namespace

Hit hitTest(HWND hwnd, POINT screen, bool forMouse) {
  QueuePtr q = currentQueue();
  State& s = state();
  std::vector<HWND> children;
  bool inClient = false;
  bool sameThread = false;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || !w->visibleFlag() || w->life != Life::Alive) return {};
    if (!w->parent && w->minimized) return {};
    if (!rectContains(windowRectOnScreen(lock, *w), screen)) return {};
    if (!w->enabledFlag()) {
      if (forMouse && !w->parent) return {hwnd, HTERROR};
      return {};
    }
    inClient = rectContains(clientRectOnScreen(lock, *w), screen);
    children = w->children;
    sameThread = w->queue == q;
  }
  if (inClient) {
    for (HWND child : children) {
      const Hit hit = hitTest(child, screen, forMouse);
      if (hit.hwnd) return hit;
    }
  }
  // Other threads' windows are not asked (no message goes across threads for this); their frame
  // decides, and they are never transparent.
  const LRESULT code = sameThread ? send(hwnd, WM_NCHITTEST, 0, packPoint(screen))
                                  : DefWindowProcA(hwnd, WM_NCHITTEST, 0, packPoint(screen));
  if (code == HTTRANSPARENT) return {};
  return {hwnd, code};
}

std::vector<MSG> translateEvent(const display::Event& e) {
  using display::EventKind;
  switch (e.kind) {
    case EventKind::MouseMove: {
      std::vector<MSG> out = mouseEvent(e);
      notifyPointerWatchers();
      return out;
    }
    case EventKind::ButtonDown:
    case EventKind::ButtonUp: return mouseEvent(e);
    case EventKind::Wheel: return wheelEvent(e);
    case EventKind::PointerLeft: {
      std::vector<MSG> out = pointerLeft(e);
      notifyPointerWatchers();
      return out;
    }
    case EventKind::KeyDown:
    case EventKind::KeyUp: return keyEvent(e);
    case EventKind::KeyboardState: refreshModifierKeys(e.modifiers); return {};
    default: break;
  }
  State& s = state();
  QueuePtr q = currentQueue();
  HWND top = nullptr;
  HWND active = nullptr;
  {
    Lock lock(s.mutex);
    WindowPtr w = topLevelForSurface(lock, e.surface);
    if (!w) return {};
    top = w->handle;
    active = q->active;
    if (e.kind == EventKind::Expose) {
      markPresentDirty(lock, *w, e.rect);
      return {};
    }
  }
  switch (e.kind) {
    case EventKind::FocusIn:
      // Keys may have come up while another window had the keyboard.
      refreshModifierKeys(e.modifiers);
      if (IsWindowEnabled(top)) {
        activate(top, true);
      } else if (HWND popup = GetWindow(top, GW_ENABLEDPOPUP)) {
        activate(popup, false);
      }
      return {};
    case EventKind::FocusOut:
      if (active == top) activate(nullptr, true);
      return {};
    case EventKind::CloseRequest:
      // The desktop's close button acts as the caption's close box.
      return {MSG{top, WM_SYSCOMMAND, SC_CLOSE, packPoint(e.screen), static_cast<DWORD>(e.timeMs), e.screen}};
    case EventKind::Iconified: setMinimized(top, true, false); return {};
    case EventKind::Restored: setMinimized(top, false, false); return {};
    case EventKind::Configured: applyDesktopRect(top, e.rect); return {};
    default: return {};
  }
}

}  // namespace platform::user::detail

using namespace platform::user::detail;
namespace display = platform::display;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!instance && IS_INTRESOURCE(name)) {
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    for (const auto& c : kCursors) {
      if (c.id == id) return reinterpret_cast<HCURSOR>(kCursorBase + id);
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  QueuePtr q = currentQueue();
  State& s = state();
  HCURSOR old = nullptr;
  display::SurfaceId surface = 0;
  {
    Lock lock(s.mutex);
    old = q->cursor;
    q->cursor = cursor;
    // The shape belongs to the surface under the pointer (else the active one).
    WindowPtr w = rootOf(lock, s.lookup(q->mouseWindow));
    if (!w) w = s.lookup(q->active);
    if (w) surface = w->surface;
  }
  if (surface) display::GetBackend().setCursor(surface, shapeOf(cursor));
  return old;
}

HCURSOR GetCursor() {
  QueuePtr q = currentQueue();
  Lock lock(state().mutex);
  return q->cursor;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  State& s = state();
  Lock lock(s.mutex);
  *point = s.cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  {
    State& s = state();
    Lock lock(s.mutex);
    s.cursorPos = {x, y};
  }
  display::GetBackend().setCursorPos(POINT{x, y});
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  State& s = state();
  Lock lock(s.mutex);
  const BYTE k = s.keys[virtualKey & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
  State& s = state();
  Lock lock(s.mutex);
  return static_cast<SHORT>((s.keys[virtualKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

UINT GetDoubleClickTime() { return kDoubleClickMs; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QueuePtr q = currentQueue();
  State& s = state();
  if (track->dwFlags & TME_QUERY) {
    Lock lock(s.mutex);
    *track = TRACKMOUSEEVENT{sizeof(TRACKMOUSEEVENT), q->tracking.flags, q->tracking.hwnd, HOVER_DEFAULT};
    return TRUE;
  }
  if (track->dwFlags & TME_CANCEL) {
    Lock lock(s.mutex);
    if (q->tracking.hwnd == track->hwndTrack) {
      q->tracking.flags &= ~(track->dwFlags & (TME_LEAVE | TME_NONCLIENT));
      if (!(q->tracking.flags & TME_LEAVE)) q->tracking = MouseTracking{};
    }
    return TRUE;
  }
  // Hover tracking is not offered: nothing in the program asks for it.
  if (!(track->dwFlags & TME_LEAVE) || (track->dwFlags & TME_HOVER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND top = nullptr;
  POINT cursor{};
  {
    LockedWindow w(track->hwndTrack);
    if (!w) return FALSE;
    if (w->queue != q) {
      w.lock().unlock();
      failInvalidHandle();
      return FALSE;
    }
    top = rootOf(w.lock(), w.ptr())->handle;
    cursor = s.cursorPos;
  }
  const Hit under = hitTest(top, cursor, true);
  const MouseTracking wanted{track->hwndTrack, track->dwFlags & (TME_LEAVE | TME_NONCLIENT)};
  Lock lock(s.mutex);
  if (leftTracked(wanted, under)) {
    // Not over the window now: the leave is due at once.
    q->tracking = MouseTracking{};
    postLocked(lock, *q,
               MSG{wanted.hwnd, (wanted.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0,
                   static_cast<DWORD>(now()), cursor});
    return TRUE;
  }
  q->tracking = wanted;
  return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

void platform::user::SetPointerWatcher(HWND hwnd, PointerWatcher watcher) {
  QueuePtr q = currentQueue();
  Lock lock(state().mutex);
  auto& watchers = q->pointerWatchers;
  std::erase_if(watchers, [hwnd](const auto& entry) { return entry.first == hwnd; });
  if (watcher) watchers.emplace_back(hwnd, std::move(watcher));
}

BOOL MessageBeep(UINT) {
  // There is no sound here; the call succeeds as it does on a machine without a speaker.
  return TRUE;
}
