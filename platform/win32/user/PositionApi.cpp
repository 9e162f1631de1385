// Window positions, sizes, visibility, Z-order, minimizing, and coordinate conversions.
#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user {

using namespace detail;

namespace {

constexpr int kMenuBarHeight = 20;  // SM_CYMENU at 96 DPI, for AdjustWindowRect with a menu

RECT clientBounds(const Window& w) {
  return {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

bool rectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void placeInZOrder(std::vector<HWND>& order, HWND hwnd, HWND insertAfter) {
  std::erase(order, hwnd);
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    order.insert(order.begin(), hwnd);
  } else if (insertAfter == HWND_BOTTOM) {
    order.push_back(hwnd);
  } else {
    auto it = std::find(order.begin(), order.end(), insertAfter);
    order.insert(it == order.end() ? order.end() : it + 1, hwnd);
  }
}

// The next window of the thread to activate when `leaving` stops being active: its owner if it
// can be, else the topmost other visible and enabled top-level window.
HWND nextActive(const Lock& lock, const Window& leaving) {
  const State& s = lockedState(lock);
  if (WindowPtr owner = s.lookup(leaving.owner)) {
    if (owner->visibleFlag() && owner->enabledFlag() && !owner->minimized) return owner->handle;
  }
  for (HWND h : s.topLevels) {
    WindowPtr w = s.lookup(h);
    if (!w || h == leaving.handle || w->queue != leaving.queue || w->life != Life::Alive) continue;
    if (w->visibleFlag() && w->enabledFlag() && !w->minimized && !(w->exStyle & WS_EX_NOACTIVATE) &&
        (w->style & WS_CAPTION) == WS_CAPTION) {
      return h;
    }
  }
  return nullptr;
}

void sendSizeFor(HWND hwnd, WPARAM kind) {
  RECT client{};
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return;
    client = kind == SIZE_MINIMIZED ? RECT{} : clientBounds(*w);
  }
  send(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
}

// Owned windows disappear while their owner is minimized and come back with it, as Windows does
// (WM_SHOWWINDOW with SW_PARENTCLOSING / SW_PARENTOPENING).
void showOwnedWindows(HWND owner, bool show) {
  std::vector<HWND> owned;
  {
    State& s = state();
    Lock lock(s.mutex);
    for (HWND h : s.topLevels) {
      WindowPtr w = s.lookup(h);
      if (!w || w->owner != owner || w->life != Life::Alive) continue;
      if (show ? w->hiddenWithOwner : w->visibleFlag()) {
        w->hiddenWithOwner = !show;
        owned.push_back(h);
      }
    }
  }
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  for (HWND h : owned) {
    send(h, WM_SHOWWINDOW, show ? TRUE : FALSE, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
    SetWindowPos(h, nullptr, 0, 0, 0, 0, flags | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

}  // namespace

namespace detail {

void setMinimized(HWND hwnd, bool minimize, bool tellBackend) {
  State& s = state();
  display::SurfaceId surface = 0;
  HWND activateNext = nullptr;
  bool wasActive = false;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || w->parent || w->minimized == minimize) return;
    w->minimized = minimize;
    w->style = minimize ? (w->style | WS_MINIMIZE) : (w->style & ~WS_MINIMIZE);
    surface = w->surface;
    wasActive = w->queue->active == hwnd;
    if (minimize && wasActive) activateNext = nextActive(lock, *w);
  }
  if (minimize) {
    showOwnedWindows(hwnd, false);
    if (tellBackend && surface) display::GetBackend().iconify(surface);
    sendSizeFor(hwnd, SIZE_MINIMIZED);
    // Minimizing the active window hands activation on, as Windows does.
    if (wasActive) activate(activateNext, false);
    notifyObserver(platform::user::WindowEvent::StateChanged, hwnd);
    return;
  }
  if (tellBackend && surface) display::GetBackend().restore(surface);
  sendSizeFor(hwnd, SIZE_RESTORED);
  {
    Lock lock(s.mutex);
    if (WindowPtr w = s.lookup(hwnd)) {
      invalidate(lock, *w, gdi::Region(clientBounds(*w)), true, 0);
      w->frameDirty = true;
    }
  }
  showOwnedWindows(hwnd, true);
  notifyObserver(platform::user::WindowEvent::StateChanged, hwnd);
  // Restoring activates the window and gives it the keyboard, whoever restored it: with no window
  // manager no one else would.
  activate(hwnd, false);
  claimKeyboard(hwnd);
}

void applyDesktopRect(HWND hwnd, const RECT& r) {
  RECT current{};
  bool sizable = false;
  display::SurfaceId surface = 0;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || w->parent) return;
    current = w->rect;
    sizable = (w->style & WS_THICKFRAME) != 0;
    surface = w->surface;
  }
  const SIZE size{current.right - current.left, current.bottom - current.top};
  const bool resized = (r.right - r.left) != size.cx || (r.bottom - r.top) != size.cy;
  // A window without a sizing border keeps its size whatever a window manager grants it: a dialog
  // is as large as its template says. The desktop is told the size back.
  if (resized && !sizable) {
    const RECT kept{r.left, r.top, r.left + size.cx, r.top + size.cy};
    if (r.left != current.left || r.top != current.top) {
      SetWindowPos(hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (surface) display::GetBackend().moveResize(surface, kept);
    return;
  }
  if (current.left == r.left && current.top == r.top && !resized) return;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace detail

}  // namespace platform::user

using namespace platform::user;
using namespace platform::user::detail;
namespace gdi = platform::gdi;
namespace display = platform::display;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  State& s = state();
  if (!LockedWindow(hwnd)) return FALSE;
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  if (!(flags & SWP_NOSENDCHANGING)) {
    send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    flags = pos.flags;
  }

  RECT oldRect{};
  RECT newRect{};
  bool wasVisible = false;
  bool topLevel = false;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return FALSE;
    oldRect = newRect = w->rect;
    wasVisible = w->visibleFlag();
    topLevel = !w->parent;
  }
  if (!(flags & SWP_NOMOVE)) {
    newRect = {pos.x, pos.y, pos.x + (oldRect.right - oldRect.left), pos.y + (oldRect.bottom - oldRect.top)};
  }
  if (!(flags & SWP_NOSIZE)) {
    newRect.right = newRect.left + std::max(0, pos.cx);
    newRect.bottom = newRect.top + std::max(0, pos.cy);
  }
  const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  const bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                     (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  const bool showing = (flags & SWP_SHOWWINDOW) && !wasVisible;
  const bool hiding = (flags & SWP_HIDEWINDOW) && wasVisible;

  RECT client = newRect;
  bool recalc = sized || (flags & SWP_FRAMECHANGED);
  if (recalc) {
    send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  }

  display::SurfaceId surface = 0;
  HWND activateNext = nullptr;
  bool wasActive = false;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return FALSE;
    WindowPtr parent = s.lookup(w->parent);
    // What the window leaves behind in its parent must be painted again.
    if (parent && wasVisible && (moved || sized || hiding) && !(flags & SWP_NOREDRAW)) {
      invalidate(lock, *parent, gdi::Region(oldRect), true, 0);
    }
    const POINT clientShift = {w->client.left - w->rect.left, w->client.top - w->rect.top};
    const SIZE clientSize = {w->client.right - w->client.left, w->client.bottom - w->client.top};
    w->rect = newRect;
    if (recalc) {
      w->client = client;
    } else {
      w->client = {newRect.left + clientShift.x, newRect.top + clientShift.y,
                   newRect.left + clientShift.x + clientSize.cx, newRect.top + clientShift.y + clientSize.cy};
    }
    if (showing) w->style |= WS_VISIBLE;
    if (hiding) w->style &= ~WS_VISIBLE;
    if (!(flags & SWP_NOZORDER)) {
      placeInZOrder(parent ? parent->children : s.topLevels, hwnd, insertAfter);
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (topLevel && sized) resizeFramebuffer(lock, *w);
    if (!(flags & SWP_NOREDRAW) && w->visibleFlag() &&
        (showing || sized || (moved && parent) || (flags & SWP_FRAMECHANGED))) {
      invalidate(lock, *w, gdi::Region(clientBounds(*w)), true, 0);
      w->frameDirty = true;
    }
    surface = w->surface;
    wasActive = w->queue->active == hwnd;
    if (hiding && wasActive) activateNext = nextActive(lock, *w);
  }
  if (topLevel && surface) {
    display::Backend& backend = display::GetBackend();
    if (moved || sized) backend.moveResize(surface, newRect);
    if (showing) backend.show(surface, true);
    if (hiding) backend.show(surface, false);
    if (!(flags & SWP_NOZORDER) && insertAfter != HWND_BOTTOM) backend.raise(surface);
  }

  WINDOWPOS changed{hwnd, insertAfter, newRect.left, newRect.top, newRect.right - newRect.left,
                    newRect.bottom - newRect.top, flags};
  if (!moved) changed.flags |= SWP_NOMOVE;
  if (!sized) changed.flags |= SWP_NOSIZE;
  send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  if (showing) notifyObserver(platform::user::WindowEvent::Shown, hwnd);
  if (hiding) notifyObserver(platform::user::WindowEvent::Hidden, hwnd);

  if (topLevel) {
    if (hiding && wasActive) {
      activate(activateNext, false);
    } else if (!(flags & SWP_NOACTIVATE) && !hiding) {
      Lock lock(s.mutex);
      WindowPtr w = s.lookup(hwnd);
      const bool activatable = w && w->visibleFlag() && !w->minimized && w->queue->active != hwnd &&
                               !(w->exStyle & WS_EX_NOACTIVATE);
      lock.unlock();
      if (activatable) activate(hwnd, false);
    }
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  bool wasVisible = false;
  bool minimized = false;
  bool topLevel = false;
  {
    LockedWindow w(hwnd);
    if (!w) return FALSE;
    wasVisible = w->visibleFlag();
    minimized = w->minimized;
    topLevel = !w->parent;
  }
  const UINT keepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  switch (cmdShow) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      send(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keepPlace | SWP_HIDEWINDOW | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!wasVisible) {
        send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keepPlace | SWP_SHOWWINDOW | SWP_NOACTIVATE);
      }
      if (topLevel) setMinimized(hwnd, true, true);
      return wasVisible ? TRUE : FALSE;
    default: break;
  }
  const bool activates = cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE;
  if (!wasVisible) {
    send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 keepPlace | SWP_SHOWWINDOW | (activates ? 0 : SWP_NOACTIVATE));
  }
  if (minimized && topLevel &&
      (cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL || cmdShow == SW_SHOWDEFAULT)) {
    setMinimized(hwnd, false, true);
  } else if (wasVisible && topLevel && activates) {
    activate(hwnd, false);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID value, UINT) {
  if (action != SPI_GETWORKAREA || !value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(value) = display::GetBackend().workArea();
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == desktopHandle()) {
    const SIZE screen = platform::display::GetBackend().screenSize();
    *rect = {0, 0, screen.cx, screen.cy};
    return TRUE;
  }
  LockedWindow w(hwnd);
  if (!w) return FALSE;
  *rect = clientBounds(*w);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == desktopHandle()) return GetClientRect(hwnd, rect);
  LockedWindow w(hwnd);
  if (!w) return FALSE;
  *rect = windowRectOnScreen(w.lock(), *w);
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  const RECT insets = frameInsets(style, exStyle);
  rect->left -= insets.left;
  rect->top -= insets.top + (menu ? gdi::ScaleToScreenDpi(kMenuBarHeight) : 0);
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

namespace {

// The screen position of a window's client origin; the desktop's is (0, 0).
bool clientOrigin(HWND hwnd, POINT& origin) {
  if (!hwnd || hwnd == desktopHandle()) {
    origin = {0, 0};
    return true;
  }
  LockedWindow w(hwnd);
  if (!w) return false;
  origin = clientOriginOnScreen(w.lock(), *w);
  return true;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  POINT origin;
  if (!point || !clientOrigin(hwnd, origin)) return FALSE;
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  POINT origin;
  if (!point || !clientOrigin(hwnd, origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a, b;
  if (!clientOrigin(from, a) || !clientOrigin(to, b)) return 0;
  const LONG dx = a.x - b.x;
  const LONG dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT point) {
  std::vector<HWND> tops;
  {
    State& s = state();
    Lock lock(s.mutex);
    for (HWND h : s.topLevels) {
      WindowPtr w = s.lookup(h);
      if (w && w->visibleFlag() && !w->minimized && rectContains(w->rect, point)) tops.push_back(h);
    }
  }
  for (HWND h : tops) {
    if (HWND hit = hitTest(h, point, false).hwnd) return hit;
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr p = s.lookup(parent);
  if (!p) return nullptr;
  if (!rectContains(clientBounds(*p), point)) return nullptr;
  for (HWND child : p->children) {
    WindowPtr c = s.lookup(child);
    if (c && rectContains(c->rect, point)) return child;
  }
  return parent;
}
