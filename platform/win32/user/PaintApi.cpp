// Painting: update regions per window, WM_PAINT generated when the queue is otherwise empty
// (parent before children), BeginPaint/EndPaint with the DC clipped to the update region, window
// DCs on the top-level window's framebuffer, and the dirty rectangles handed to the display.
#include <algorithm>
#include <optional>

#include "platform/win32/user/WindowState.h"

namespace platform::user {

using namespace detail;

namespace {

RECT clientBounds(const Window& w) {
  return {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

bool hasFrame(const Window& w) {
  const RECT insets = frameInsets(w.style, w.exStyle);
  return insets.left || insets.top || insets.right || insets.bottom;
}

bool needsPaint(const Lock& lock, const Window& w) {
  return (!w.update.isEmpty() || w.internalPaint) && w.life == Life::Alive && isShowing(lock, w);
}

HWND firstNeedingPaint(const Lock& lock, const Window& w, HWND filter, bool inFilter) {
  inFilter = inFilter || !filter || w.handle == filter;
  if (inFilter && needsPaint(lock, w)) return w.handle;
  for (HWND child : w.children) {
    WindowPtr c = lockedState(lock).lookup(child);
    if (!c) continue;
    if (HWND found = firstNeedingPaint(lock, *c, filter, inFilter)) return found;
  }
  return nullptr;
}

// Makes a DC on the framebuffer of `w`'s top-level window, its origin and clip in framebuffer
// coordinates.
HDC makeDC(const Lock& lock, const WindowPtr& w, POINT origin, const gdi::Region& clip) {
  State& s = lockedState(lock);
  WindowPtr top = rootOf(lock, w);
  if (!top || !top->pixels) return nullptr;
  HDC dc = gdi::CreateSurfaceDC(*top->pixels, origin, clip);
  if (dc) s.dcs.push_back(DcRecord{dc, top->handle, top->pixels, clip.bounds()});
  return dc;
}

// Forgets a DC the layer made and marks what it may have drawn for presenting.
bool releaseDC(HDC dc) {
  State& s = state();
  {
    Lock lock(s.mutex);
    auto it = std::find_if(s.dcs.begin(), s.dcs.end(), [dc](const DcRecord& r) { return r.dc == dc; });
    if (it == s.dcs.end()) return false;
    if (WindowPtr top = s.lookup(it->top)) {
      if (top->pixels == it->pixels) markPresentDirty(lock, *top, it->bounds);
    }
    s.dcs.erase(it);
  }
  gdi::ReleaseSurfaceDC(dc);
  return true;
}

// The window and, unless excluded, its descendants, parents first.
void collectSubtree(const Lock& lock, HWND hwnd, bool withChildren, std::vector<HWND>& out) {
  WindowPtr w = lockedState(lock).lookup(hwnd);
  if (!w) return;
  out.push_back(hwnd);
  if (!withChildren) return;
  for (HWND child : w->children) collectSubtree(lock, child, true, out);
}

void validate(const Lock& lock, Window& w, const RECT* rect, bool withChildren) {
  const State& s = lockedState(lock);
  if (rect) {
    w.update.subtract(*rect);
  } else {
    w.update.clear();
  }
  if (w.update.isEmpty()) w.erase = false;
  if (!withChildren) return;
  for (HWND child : w.children) {
    WindowPtr c = s.lookup(child);
    if (!c) continue;
    if (rect) {
      RECT inChild = {rect->left - c->client.left, rect->top - c->client.top, rect->right - c->client.left,
                      rect->bottom - c->client.top};
      validate(lock, *c, &inChild, true);
    } else {
      validate(lock, *c, nullptr, true);
    }
  }
}

// Sends WM_ERASEBKGND now to a window whose update region still wants erasing.
void eraseNow(HWND hwnd) {
  State& s = state();
  HDC dc = nullptr;
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || !w->erase || w->update.isEmpty()) return;
    const POINT origin = clientOriginInSurface(lock, *w);
    gdi::Region clip = w->update;
    clip.offset(origin.x, origin.y);
    clip.intersect(visibleRegion(lock, *w, false));
    dc = makeDC(lock, w, origin, clip);
  }
  if (!dc) return;
  const LRESULT erased = send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  releaseDC(dc);
  if (erased) {
    Lock lock(s.mutex);
    if (WindowPtr w = s.lookup(hwnd)) w->erase = false;
  }
}

void paintNow(HWND hwnd) {
  bool frame = false;
  bool paint = false;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w || !isShowing(lock, *w)) return;
    frame = w->frameDirty;
    w->frameDirty = false;
    paint = !w->update.isEmpty() || w->internalPaint;
  }
  if (frame) send(hwnd, WM_NCPAINT, 1, 0);
  if (paint) send(hwnd, WM_PAINT, 0, 0);
}

}  // namespace

namespace detail {

void invalidate(const Lock& lock, Window& w, const gdi::Region& clientRegion, bool erase, UINT rdwFlags) {
  const State& s = lockedState(lock);
  gdi::Region region = clientRegion;
  region.intersect(clientBounds(w));
  // Only what shows can need painting; a WS_CLIPCHILDREN window leaves its children's areas out.
  gdi::Region visible = visibleRegion(lock, w, false);
  const POINT origin = clientOriginInSurface(lock, w);
  visible.offset(-origin.x, -origin.y);
  region.intersect(visible);
  if (!region.isEmpty()) {
    w.update.unite(region);
    if (erase) w.erase = true;
    // Another thread may have invalidated it: the owner must wake up to paint.
    w.queue->notify(lock);
  }
  if (rdwFlags & RDW_NOCHILDREN) return;
  if ((w.style & WS_CLIPCHILDREN) && !(rdwFlags & RDW_ALLCHILDREN)) return;
  // The parts of the parent's new update region that lie over children are theirs to paint too.
  for (HWND child : w.children) {
    WindowPtr c = s.lookup(child);
    if (!c || !c->visibleFlag()) continue;
    gdi::Region over = clientRegion;
    over.intersect(c->rect);
    if (over.isEmpty()) continue;
    if (hasFrame(*c)) c->frameDirty = true;
    over.offset(-c->client.left, -c->client.top);
    invalidate(lock, *c, over, erase, rdwFlags);
  }
}

void markPresentDirty(const Lock& lock, Window& top, const RECT& surfaceRect) {
  assertHeld(lock);
  RECT clipped = surfaceRect;
  clipped.left = std::max<LONG>(clipped.left, 0);
  clipped.top = std::max<LONG>(clipped.top, 0);
  clipped.right = std::min<LONG>(clipped.right, top.width());
  clipped.bottom = std::min<LONG>(clipped.bottom, top.height());
  if (IsRectEmpty(&clipped)) return;
  const RECT dirty = top.presentDirty;
  UnionRect(&top.presentDirty, &dirty, &clipped);
}

bool presentPending(Lock& lock, ThreadQueue& q) {
  const State& s = lockedState(lock);
  struct Pending {
    display::SurfaceId surface;
    std::shared_ptr<gdi::Surface> pixels;
    RECT dirty;
  };
  std::vector<Pending> pending;
  for (HWND h : s.topLevels) {
    WindowPtr w = s.lookup(h);
    if (!w || w->queue.get() != &q || IsRectEmpty(&w->presentDirty) || !w->surface || !w->pixels) continue;
    pending.push_back(Pending{w->surface, w->pixels, w->presentDirty});
    w->presentDirty = RECT{};
  }
  if (pending.empty()) return false;
  lock.unlock();
  for (const auto& p : pending) display::GetBackend().present(p.surface, *p.pixels, p.dirty);
  lock.lock();
  return true;
}

bool findPaintWindow(const Lock& lock, ThreadQueue& q, HWND filter, HWND& found) {
  const State& s = lockedState(lock);
  for (HWND h : s.topLevels) {
    WindowPtr w = s.lookup(h);
    if (!w || w->queue.get() != &q) continue;
    if (HWND hit = firstNeedingPaint(lock, *w, filter, false)) {
      found = hit;
      return true;
    }
  }
  return false;
}

void resizeFramebuffer(const Lock& lock, Window& top) {
  assertHeld(lock);
  const int w = std::max(1, top.width());
  const int h = std::max(1, top.height());
  if (top.pixels && top.pixels->width == w && top.pixels->height == h) return;
  // A DC still holding the old framebuffer keeps it alive; it simply draws where nobody looks.
  top.pixels = std::make_shared<gdi::Surface>(w, h, 0xFFFFFFFFu);
  top.presentDirty = RECT{};
}

}  // namespace detail

gdi::Surface* GetWindowSurface(HWND topLevel) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(topLevel);
  if (!w || w->parent) return nullptr;
  return w->pixels.get();
}

std::uint32_t GetDisplaySurface(HWND topLevel) {
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(topLevel);
  return w && !w->parent ? w->surface : 0;
}

}  // namespace platform::user

using namespace platform::user;
using namespace platform::user::detail;
namespace gdi = platform::gdi;
namespace display = platform::display;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  QueuePtr me = currentQueue();
  State& s = state();
  bool frame = false;
  {
    LockedWindow w(hwnd);
    if (!w) return nullptr;
    if (w->queue != me) return nullptr;
    frame = w->frameDirty;
    w->frameDirty = false;
  }
  if (frame) send(hwnd, WM_NCPAINT, 1, 0);

  HDC dc = nullptr;
  bool erase = false;
  RECT paintRect{};
  {
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return nullptr;
    const POINT origin = clientOriginInSurface(lock, *w);
    gdi::Region clip = w->update;
    clip.offset(origin.x, origin.y);
    clip.intersect(visibleRegion(lock, *w, false));
    erase = w->erase;
    w->update.clear();
    w->erase = false;
    w->internalPaint = false;
    const RECT b = clip.bounds();
    if (!clip.isEmpty()) {
      paintRect = {b.left - origin.x, b.top - origin.y, b.right - origin.x, b.bottom - origin.y};
    }
    dc = makeDC(lock, w, origin, clip);
  }
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = paintRect;
  if (dc && erase) {
    paint->fErase = send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  return releaseDC(paint->hdc) ? TRUE : FALSE;
}

HDC GetDC(HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  if (!hwnd) {
    // The screen: a DC to measure with or to make compatible bitmaps from, drawing nowhere.
    auto pixels = std::make_shared<gdi::Surface>(1, 1);
    HDC dc = gdi::CreateSurfaceDC(*pixels, POINT{0, 0}, gdi::Region(RECT{0, 0, 1, 1}));
    if (dc) s.dcs.push_back(DcRecord{dc, nullptr, pixels, RECT{}});
    return dc;
  }
  WindowPtr w = lookupOrFail(lock, hwnd);
  if (!w) return nullptr;
  return makeDC(lock, w, clientOriginInSurface(lock, *w), visibleRegion(lock, *w, false));
}

HDC GetWindowDC(HWND hwnd) {
  LockedWindow w(hwnd);
  if (!w) return nullptr;
  const Lock& lock = w.lock();
  return makeDC(lock, w.ptr(), windowOriginInSurface(lock, *w), visibleRegion(lock, *w, true));
}

int ReleaseDC(HWND, HDC dc) { return releaseDC(dc) ? 1 : 0; }

namespace {

// The windows a paint call names: `hwnd` itself, or every top-level window (whole) for NULL.
// Nothing when `hwnd` names no living window: the lock is then released and the error set.
std::optional<std::vector<WindowPtr>> paintTargets(Lock& lock, HWND hwnd) {
  const State& s = lockedState(lock);
  std::vector<WindowPtr> targets;
  if (!hwnd) {
    for (HWND h : s.topLevels) {
      if (WindowPtr w = s.lookup(h)) targets.push_back(w);
    }
  } else if (WindowPtr w = lookupOrFail(lock, hwnd)) {
    targets.push_back(w);
  } else {
    return std::nullopt;
  }
  return targets;
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  State& s = state();
  Lock lock(s.mutex);
  const std::optional<std::vector<WindowPtr>> targets = paintTargets(lock, hwnd);
  if (!targets) return FALSE;
  if (!hwnd) rect = nullptr;
  for (const auto& w : *targets) {
    const gdi::Region region(rect ? *rect : clientBounds(*w));
    invalidate(lock, *w, region, erase != FALSE, 0);
  }
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  LockedWindow w(hwnd);
  if (!w) return FALSE;
  validate(w.lock(), *w, rect, false);
  if (!rect) w->internalPaint = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  RECT bounds{};
  bool wantsErase = false;
  {
    LockedWindow w(hwnd);
    if (!w) return FALSE;
    bounds = w->update.bounds();
    wantsErase = w->erase;
  }
  if (rect) *rect = bounds;
  if (erase && wantsErase) eraseNow(hwnd);
  return IsRectEmpty(&bounds) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  {
    LockedWindow w(hwnd);
    if (!w) return FALSE;
    // Sent only when there is something to paint: an empty update region sends nothing.
    if (w->update.isEmpty() || !isShowing(w.lock(), *w)) return TRUE;
  }
  send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* updateRect, HRGN, UINT flags) {
  State& s = state();
  std::vector<HWND> affected;
  {
    Lock lock(s.mutex);
    const std::optional<std::vector<WindowPtr>> targets = paintTargets(lock, hwnd);
    if (!targets) return FALSE;
    if (!hwnd) updateRect = nullptr;
    for (const auto& w : *targets) {
      const gdi::Region region(updateRect ? *updateRect : clientBounds(*w));
      if (flags & RDW_INVALIDATE) {
        invalidate(lock, *w, region, (flags & RDW_ERASE) != 0, flags);
        if ((flags & RDW_FRAME) && hasFrame(*w) && isShowing(lock, *w)) w->frameDirty = true;
      }
      if ((flags & RDW_INTERNALPAINT) && isShowing(lock, *w)) w->internalPaint = true;
      if (flags & RDW_VALIDATE) validate(lock, *w, updateRect, !(flags & RDW_NOCHILDREN));
      if (flags & RDW_NOERASE) w->erase = false;
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
      if (flags & RDW_NOFRAME) w->frameDirty = false;
      collectSubtree(lock, w->handle, !(flags & RDW_NOCHILDREN), affected);
    }
  }
  if (flags & RDW_UPDATENOW) {
    // WM_NCPAINT, WM_ERASEBKGND and WM_PAINT before returning, parents before children.
    for (HWND h : affected) paintNow(h);
  } else if (flags & RDW_ERASENOW) {
    for (HWND h : affected) eraseNow(h);
  }
  return TRUE;
}
