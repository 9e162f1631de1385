// Window classes, creating and destroying windows, the window tree, window longs and window text.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user {

using namespace detail;

namespace {

const HWND kDesktop = desktopHandle();

constexpr DWORD kErrorClassHasWindows = 1412;
constexpr DWORD kErrorInvalidIndex = 1413;
constexpr DWORD kErrorTopLevelWithChildStyle = 1406;

std::shared_ptr<WindowClass> findClass(const Lock& lock, LPCSTR name) {
  const State& s = lockedState(lock);
  if (!name) return nullptr;
  for (const auto& c : s.classes) {
    if (IS_INTRESOURCE(name)) {
      if (c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))) return c;
    } else if (strcasecmp(c->name.c_str(), name) == 0) {
      return c;
    }
  }
  return nullptr;
}

ATOM registerClass(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = state();
  Lock lock(s.mutex);
  if (findClass(lock, wc.lpszClassName)) {
    lock.unlock();
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->atom = s.nextAtom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->wndExtra = std::max(0, wc.cbWndExtra);
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  s.classes.push_back(c);
  return c->atom;
}

// WM_PARENTNOTIFY goes up the chain of parents unless the child opted out.
void notifyParents(HWND hwnd, UINT event) {
  HWND parent = nullptr;
  UINT_PTR id = 0;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || !w->parent || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    parent = w->parent;
    id = w->id;
  }
  while (parent) {
    send(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(event), static_cast<WORD>(id)),
         reinterpret_cast<LPARAM>(hwnd));
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr p = s.lookup(parent);
    if (!p || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
    parent = p->parent;
  }
}

// Frees a window after its WM_NCDESTROY: the handle dies, and nothing queued for it survives.
void freeWindow(HWND hwnd) {
  State& s = state();
  display::SurfaceId surface = 0;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return;
    w->life = Life::Dead;
    if (w->parent) {
      if (WindowPtr parent = s.lookup(w->parent)) std::erase(parent->children, hwnd);
    }
    std::erase(s.topLevels, hwnd);
    surface = w->surface;
    for (const auto& q : s.queues) {
      std::erase_if(q->posted, [hwnd](const QueueEntry& e) { return !e.raw && e.msg.hwnd == hwnd; });
      std::erase_if(q->timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
      // A sender still waiting on this window gets 0 at once.
      for (auto it = q->inbox.begin(); it != q->inbox.end();) {
        if ((*it)->hwnd == hwnd) {
          (*it)->result = 0;
          (*it)->done = true;
          if ((*it)->sender) (*it)->sender->notify(lock);
          it = q->inbox.erase(it);
        } else {
          ++it;
        }
      }
    }
    s.remove(hwnd);
  }
  if (surface) display::GetBackend().destroySurface(surface);
  notifyObserver(platform::user::WindowEvent::Destroyed, hwnd);
}

void sendDestroy(HWND hwnd) {
  send(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    State& s = state();
    Lock lock(s.mutex);
    if (WindowPtr w = s.lookup(hwnd)) children = w->children;
  }
  for (HWND child : children) sendDestroy(child);
}

void sendNcDestroy(HWND hwnd) {
  std::vector<HWND> children;
  {
    State& s = state();
    Lock lock(s.mutex);
    if (WindowPtr w = s.lookup(hwnd)) children = w->children;
  }
  for (HWND child : children) sendNcDestroy(child);
  send(hwnd, WM_NCDESTROY, 0, 0);
  freeWindow(hwnd);
}

void markDestroying(const Lock& lock, Window& w) {
  w.life = Life::Destroying;
  for (HWND child : w.children) {
    if (WindowPtr c = lockedState(lock).lookup(child)) markDestroying(lock, *c);
  }
}

RECT defaultTopLevelRect(const Lock& lock, DWORD style, int x, int y, int width, int height) {
  const State& s = lockedState(lock);
  // CW_USEDEFAULT only means something for overlapped windows: a pop-up gets position and size
  // zero, as on Windows, and takes its size when it is shown (a tooltip fits its text). A
  // screen-sized default would give every hidden tooltip a framebuffer of its own.
  if (style & WS_POPUP) {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    return {x, y, x + width, y + height};
  }
  const SIZE screen = display::GetBackend().screenSize();
  if (width == CW_USEDEFAULT) {
    width = screen.cx / 2;
    height = screen.cy / 2;
  }
  if (x == CW_USEDEFAULT) {
    const int step = static_cast<int>(s.topLevels.size() % 8) * 26;
    x = 64 + step;
    y = 64 + step;
  }
  return {x, y, x + width, y + height};
}

// Finds a window in the subtree of `w` (children first-created first) by walking depth first.
void enumDescendants(const Lock& lock, const Window& w, std::vector<HWND>& out) {
  for (HWND child : w.children) {
    WindowPtr c = lockedState(lock).lookup(child);
    if (!c || c->life != Life::Alive) continue;
    out.push_back(child);
    enumDescendants(lock, *c, out);
  }
}

LONG_PTR readExtra(const Window& w, int index, std::size_t size, bool& ok) {
  ok = index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
  if (!ok) return 0;
  LONG_PTR value = 0;
  if (size == sizeof(LONG)) {
    LONG v;
    std::memcpy(&v, w.extra.data() + index, sizeof v);
    value = v;
  } else {
    std::memcpy(&value, w.extra.data() + index, sizeof value);
  }
  return value;
}

void writeExtra(Window& w, int index, std::size_t size, LONG_PTR value) {
  if (size == sizeof(LONG)) {
    const auto v = static_cast<LONG>(value);
    std::memcpy(w.extra.data() + index, &v, sizeof v);
  } else {
    std::memcpy(w.extra.data() + index, &value, sizeof value);
  }
}

LONG_PTR getLong(HWND hwnd, int index, std::size_t size) {
  LockedWindow w(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->cls->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  bool ok = false;
  const LONG_PTR value = readExtra(*w, index, size, ok);
  if (!ok) {
    w.lock().unlock();
    SetLastError(kErrorInvalidIndex);
  }
  return value;
}

LONG_PTR setStyle(HWND hwnd, int index, DWORD value) {
  DWORD old = 0;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return 0;
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  STYLESTRUCT change{old, value};
  send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return static_cast<LONG>(old);
    // Like Windows, the bits change as they are; the frame follows only after SWP_FRAMECHANGED.
    if (index == GWL_STYLE) {
      w->style = change.styleNew;
    } else {
      w->exStyle = change.styleNew;
    }
  }
  send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  notifyObserver(platform::user::WindowEvent::StateChanged, hwnd);
  return static_cast<LONG>(old);
}

LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, std::size_t size) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    if (!LockedWindow(hwnd)) return 0;
    return setStyle(hwnd, index, static_cast<DWORD>(value));
  }
  LockedWindow w(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HWNDPARENT:
      // For a top-level window this sets the owner.
      old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->cls->instance);
    default: break;
  }
  bool ok = false;
  old = readExtra(*w, index, size, ok);
  if (!ok) {
    w.lock().unlock();
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  writeExtra(*w, index, size, value);
  return old;
}

}  // namespace

namespace {
thread_local WindowCreationHook t_creationHook;
}  // namespace

void SetWindowCreationHook(WindowCreationHook hook) { t_creationHook = std::move(hook); }

void SetSystemMenuHandler(SystemMenuHandler handler) {
  State& s = state();
  Lock lock(s.mutex);
  s.systemMenuHandler = std::move(handler);
}

void ResetThreadForTesting() {
  QueuePtr me = currentQueue();
  State& s = state();
  std::vector<HWND> tops;
  {
    Lock lock(s.mutex);
    for (HWND h : s.topLevels) {
      WindowPtr w = s.lookup(h);
      if (w && w->queue == me) tops.push_back(h);
    }
  }
  for (HWND h : tops) DestroyWindow(h);
  Lock lock(s.mutex);
  me->posted.clear();
  for (auto& sent : me->inbox) {
    sent->done = true;
    if (sent->sender) sent->sender->notify(lock);
  }
  me->inbox.clear();
  me->timers.clear();
  me->quitPosted = false;
  me->focus = me->active = me->capture = me->mouseWindow = nullptr;
  me->cursor = nullptr;
  me->tracking = MouseTracking{};
  me->pointerWatchers.clear();
  me->lastClick = LastClick{};
  std::fill(std::begin(s.keys), std::end(s.keys), BYTE{0});
  s.lastInputFromKeyboard = false;
  std::erase_if(s.classes, [](const auto& c) { return !c->system; });
}

}  // namespace platform::user

using namespace platform::user;
using namespace platform::user::detail;
namespace display = platform::display;

// ---------------------------------------------------------------------------------------------
// Classes

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                 wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                 wc->lpszClassName, nullptr};
  return registerClass(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return registerClass(*wc);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  State& s = state();
  Lock lock(s.mutex);
  auto c = findClass(lock, className);
  if (!c) {
    lock.unlock();
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  bool inUse = false;
  s.forEachWindow([&](const WindowPtr& w) { inUse = inUse || w->cls == c; });
  if (inUse) {
    lock.unlock();
    SetLastError(kErrorClassHasWindows);
    return FALSE;
  }
  std::erase(s.classes, c);
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA out) {
  State& s = state();
  Lock lock(s.mutex);
  auto c = findClass(lock, className);
  if (!c || !out) {
    lock.unlock();
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  *out = WNDCLASSA{c->style,      c->proc,   0,        c->wndExtra,
                   c->instance,   c->icon,   c->cursor, c->background,
                   nullptr,       className};
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR name, int maxCount) {
  LockedWindow w(hwnd);
  if (!w || !name || maxCount <= 0) return 0;
  const int n = std::min<int>(maxCount - 1, static_cast<int>(w->cls->name.size()));
  std::memcpy(name, w->cls->name.data(), static_cast<std::size_t>(n));
  name[n] = '\0';
  return n;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  LockedWindow w(hwnd);
  if (!w) return 0;
  const WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    default: return 0;
  }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  LockedWindow w(hwnd);
  if (!w) return 0;
  WindowClass& c = *w->cls;
  ULONG_PTR old = 0;
  switch (index) {
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c.cursor);
      c.cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c.icon);
      c.icon = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c.background);
      c.background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c.proc);
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      old = c.style;
      c.style = static_cast<UINT>(value);
      break;
    default: break;
  }
  return old;
}

// ---------------------------------------------------------------------------------------------
// Creating and destroying

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
  QueuePtr me = currentQueue();
  State& s = state();
  HWND hwnd = nullptr;
  bool topLevel = false;
  {
    Lock lock(s.mutex);
    auto cls = findClass(lock, className);
    if (!cls) {
      lock.unlock();
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    WindowPtr parentWindow;
    if (parent && parent != kDesktop) {
      parentWindow = s.lookup(parent);
      if (!parentWindow || parentWindow->life != Life::Alive) {
        lock.unlock();
        failInvalidHandle();
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !parentWindow) {
      lock.unlock();
      SetLastError(kErrorTopLevelWithChildStyle);
      return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->queue = me;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = reinterpret_cast<UINT_PTR>(menuOrId);
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
      w->rect = {x, y, x + width, y + height};
    } else {
      topLevel = true;
      // A top-level window's parent argument names its owner, always a top-level window.
      if (parentWindow) w->owner = rootOf(lock, parentWindow)->handle;
      w->rect = defaultTopLevelRect(lock, style, x, y, width, height);
    }
    w->client = w->rect;
    hwnd = s.insert(w);
    if (topLevel) {
      s.topLevels.insert(s.topLevels.begin(), hwnd);
      resizeFramebuffer(lock, *w);
    } else {
      // New children go to the bottom of the Z-order, so Z-order is creation (and tab) order.
      parentWindow->children.push_back(hwnd);
      // A new child hides the keyboard cues its parent hides.
      w->uiState = parentWindow->uiState;
    }
  }
  if (topLevel) {
    RECT rect;
    DWORD frameStyle;
    {
      Lock lock(s.mutex);
      WindowPtr w = s.lookup(hwnd);
      rect = w->rect;
      frameStyle = w->style;
    }
    const auto kind = (frameStyle & WS_POPUP) && (frameStyle & WS_CAPTION) != WS_CAPTION
                          ? display::SurfaceKind::Popup
                          : display::SurfaceKind::Normal;
    const display::SurfaceId surface = display::GetBackend().createSurface(kind, rect);
    display::SurfaceId ownerSurface = 0;
    {
      Lock lock(s.mutex);
      if (WindowPtr w = s.lookup(hwnd)) {
        w->surface = surface;
        if (WindowPtr owner = s.lookup(w->owner)) ownerSurface = owner->surface;
      }
    }
    // An owned window (a dialog, a message box) stays with its owner on the desktop too.
    if (ownerSurface && kind == display::SurfaceKind::Normal) {
      display::GetBackend().setOwner(surface, ownerSurface);
    }
  }

  // One shot: taken before the call, so windows the hook itself creates do not run it again.
  if (t_creationHook) {
    const WindowCreationHook hook = std::exchange(t_creationHook, nullptr);
    hook(hwnd);
  }

  CREATESTRUCTA cs{param,     instance,  menuOrId,  parent, height, width, y, x,
                   static_cast<LONG>(style), windowName, className, exStyle};
  if (topLevel) {
    const SIZE screen = display::GetBackend().screenSize();
    MINMAXINFO info{};
    info.ptMaxSize = {screen.cx, screen.cy};
    info.ptMaxTrackSize = {screen.cx, screen.cy};
    send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  }
  if (!send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    sendNcDestroy(hwnd);
    return nullptr;
  }
  RECT proposed{};
  {
    Lock lock(s.mutex);
    if (WindowPtr w = s.lookup(hwnd)) proposed = w->rect;
  }
  send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
  {
    Lock lock(s.mutex);
    if (WindowPtr w = s.lookup(hwnd)) w->client = proposed;
  }
  if (send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  RECT client{};
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return nullptr;
    client = w->client;
  }
  send(hwnd, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(static_cast<WORD>(client.right - client.left),
                  static_cast<WORD>(client.bottom - client.top)));
  send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
  notifyParents(hwnd, WM_CREATE);
  notifyObserver(platform::user::WindowEvent::Created, hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  QueuePtr me = currentQueue();
  State& s = state();
  std::vector<HWND> owned;
  bool visible = false;
  {
    LockedWindow w(hwnd);
    if (!w) return FALSE;
    if (w->queue != me) {
      w.lock().unlock();
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Already on its way out (DestroyWindow again from WM_DESTROY, or a child of a window being
    // destroyed): the destruction under way finishes it.
    if (w->life != Life::Alive) return TRUE;
    if (!w->parent) {
      for (HWND h : s.topLevels) {
        WindowPtr o = s.lookup(h);
        if (o && o->owner == hwnd && o->life == Life::Alive) owned.push_back(h);
      }
    }
    visible = w->visibleFlag();
  }
  // Owned windows go first, then the window: WM_DESTROY to it before its children, WM_NCDESTROY
  // to the children before it.
  for (HWND h : owned) DestroyWindow(h);
  notifyParents(hwnd, WM_DESTROY);
  if (visible) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  windowGoingAway(hwnd);
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return TRUE;
    if (w->life != Life::Alive) return TRUE;
    markDestroying(lock, *w);
  }
  sendDestroy(hwnd);
  sendNcDestroy(hwnd);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The tree

BOOL IsWindow(HWND hwnd) {
  if (hwnd == kDesktop) return TRUE;
  State& s = state();
  Lock lock(s.mutex);
  return s.lookup(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(hwnd);
  while (w) {
    if (!w->visibleFlag()) return FALSE;
    if (!w->parent) return TRUE;
    w = s.lookup(w->parent);
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(hwnd);
  return w && w->enabledFlag() ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  return isDescendant(lock, parent, hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  LockedWindow w(hwnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent;
  // A popup reports its owner; an overlapped window has no parent.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(child);
  WindowPtr p = s.lookup(newParent);
  if (!w || !p || !w->parent || isDescendant(lock, child, newParent) || child == newParent) {
    lock.unlock();
    failInvalidHandle();
    return nullptr;
  }
  HWND old = w->parent;
  if (WindowPtr oldParent = s.lookup(old)) std::erase(oldParent->children, child);
  w->parent = newParent;
  p->children.insert(p->children.begin(), child);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : kDesktop;
    case GA_ROOT: return rootOf(lock, w)->handle;
    case GA_ROOTOWNER: {
      WindowPtr r = rootOf(lock, w);
      while (r && r->owner) {
        WindowPtr o = s.lookup(r->owner);
        if (!o) break;
        r = o;
      }
      return r->handle;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT relation) {
  State& s = state();
  LockedWindow w(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->parent ? nullptr : w->owner;
  if (relation == GW_ENABLEDPOPUP) {
    for (HWND h : s.topLevels) {
      WindowPtr o = s.lookup(h);
      if (o && o->owner == hwnd && o->visibleFlag() && o->enabledFlag()) return h;
    }
    return nullptr;
  }
  const std::vector<HWND>* siblings = &s.topLevels;
  WindowPtr parent;
  if (w->parent) {
    parent = s.lookup(w->parent);
    if (!parent) return nullptr;
    siblings = &parent->children;
  }
  if (siblings->empty()) return nullptr;
  const auto it = std::find(siblings->begin(), siblings->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return (it == siblings->end() || it + 1 == siblings->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings->begin() || it == siblings->end()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (hwnd && hwnd != kDesktop) return GetWindow(hwnd, GW_CHILD);
  State& s = state();
  Lock lock(s.mutex);
  return s.topLevels.empty() ? nullptr : s.topLevels.front();
}

HWND GetDesktopWindow() { return kDesktop; }

HWND GetDlgItem(HWND dialog, int id) {
  State& s = state();
  LockedWindow w(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children) {
    WindowPtr c = s.lookup(child);
    if (c && static_cast<int>(c->id) == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  LockedWindow w(hwnd);
  if (!w) return 0;
  return w->parent ? static_cast<int>(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  LockedWindow w(hwnd);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return w->queue->threadId();
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> all;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(parent);
    if (!w || !proc) return FALSE;
    enumDescendants(lock, *w, all);
  }
  for (HWND h : all) {
    if (IsWindow(h) && !proc(h, lParam)) break;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  {
    State& s = state();
    Lock lock(s.mutex);
    for (HWND h : s.topLevels) {
      WindowPtr w = s.lookup(h);
      if (w && w->queue->threadId() == threadId && w->life == Life::Alive) tops.push_back(h);
    }
  }
  for (HWND h : tops) {
    if (IsWindow(h) && !proc(h, lParam)) break;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Window longs and text

LONG GetWindowLongA(HWND hwnd, int index) {
  return static_cast<LONG>(getLong(hwnd, index, sizeof(LONG)));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(setLong(hwnd, index, value, sizeof(LONG)));
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return getLong(hwnd, index, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return setLong(hwnd, index, value, sizeof(LONG_PTR));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  // A window of this process gets WM_SETTEXT, from another thread too (the sender then waits).
  if (!LockedWindow(hwnd)) return FALSE;
  return send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
  if (!text || maxCount <= 0) return 0;
  text[0] = '\0';
  if (!LockedWindow(hwnd)) return 0;
  return static_cast<int>(send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                               reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!LockedWindow(hwnd)) return 0;
  return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Window properties

namespace {

// A property is named by a string or by an atom (MAKEINTATOM), as Windows keeps both as atoms.
std::string propertyKey(LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return name;
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(name));
  key.insert(key.begin(), '#');
  return key;
}

auto findProperty(Window& w, const std::string& key) {
  return std::find_if(w.properties.begin(), w.properties.end(),
                      [&](const auto& p) { return strcasecmp(p.first.c_str(), key.c_str()) == 0; });
}

}  // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockedWindow w(hwnd);
  if (!w) return FALSE;
  const std::string key = propertyKey(name);
  if (auto it = findProperty(*w, key); it != w->properties.end()) {
    it->second = data;
  } else {
    w->properties.emplace_back(key, data);
  }
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  if (!name) return nullptr;
  LockedWindow w(hwnd);
  if (!w) return nullptr;
  const auto it = findProperty(*w, propertyKey(name));
  return it == w->properties.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  if (!name) return nullptr;
  LockedWindow w(hwnd);
  if (!w) return nullptr;
  const auto it = findProperty(*w, propertyKey(name));
  if (it == w->properties.end()) return nullptr;
  HANDLE data = it->second;
  w->properties.erase(it);
  return data;
}
