#include "platform/win32/user/WindowState.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/win32/kernel/kernel.h"

namespace platform::user::detail {

namespace {

// A handle packs the slot index (low 16 bits, plus one so that no handle is null) and the slot's
// generation (next 15 bits): a handle whose window died no longer matches once the slot is reused,
// and every value stays within 31 bits, as code that stores HWNDs in a LONG expects.
constexpr std::uint32_t kIndexBits = 16;
constexpr std::uint32_t kMaxGeneration = 0x7FFF;

void threadEnded(const QueuePtr& queue);

// Each thread's queue lives as long as the thread; when the thread ends, its windows go with it
// (without messages, as the thread can no longer run their procedures) and anyone waiting on it
// is released.
struct QueueHolder {
  QueuePtr queue;
  ~QueueHolder() {
    if (queue) threadEnded(queue);
  }
};
thread_local QueueHolder t_queue;

void completeSent(const Lock& lock, SentMessage& sent, LRESULT result) {
  sent.result = result;
  sent.done = true;
  if (sent.sender) sent.sender->notify(lock);
}

void threadEnded(const QueuePtr& queue) {
  State& s = state();
  std::vector<display::SurfaceId> surfaces;
  {
    Lock lock(s.mutex);
    queue->dead = true;
    std::vector<WindowPtr> windows;
    s.forEachWindow([&](const WindowPtr& w) {
      if (w->queue == queue) windows.push_back(w);
    });
    for (const auto& w : windows) {
      if (w->surface) surfaces.push_back(w->surface);
      if (w->parent) {
        if (auto parent = s.lookup(w->parent)) std::erase(parent->children, w->handle);
      }
      std::erase(s.topLevels, w->handle);
      w->life = Life::Dead;
      s.remove(w->handle);
    }
    for (auto& sent : queue->inbox) completeSent(lock, *sent, 0);
    queue->inbox.clear();
    queue->posted.clear();
    queue->timers.clear();
    std::erase(s.queues, queue);
    if (s.backendWaiter == queue.get()) s.backendWaiter = nullptr;
  }
  for (auto id : surfaces) display::GetBackend().destroySurface(id);
}

}  // namespace

void ThreadQueue::notify(const Lock& lock) {
  assertHeld(lock);
  if (waitingInBackend) {
    display::GetBackend().wake();
  } else {
    wakeUp.notify_all();
  }
}

State& state() {
  static State s;
  return s;
}

namespace {
std::atomic<WindowObserver*> g_observer{nullptr};
}  // namespace

void notifyObserver(WindowEvent event, HWND hwnd) {
  if (WindowObserver* observer = g_observer.load(std::memory_order_acquire)) observer->onWindowEvent(event, hwnd);
}

WindowPtr State::lookup(HWND hwnd) const {
  const auto value = reinterpret_cast<std::uintptr_t>(hwnd);
  const std::uintptr_t low = value & ((1u << kIndexBits) - 1);
  if (low == 0 || low > m_slots.size()) return nullptr;
  const Slot& slot = m_slots[low - 1];
  if (!slot.window || slot.generation != (value >> kIndexBits)) return nullptr;
  if (slot.window->life == Life::Dead) return nullptr;
  return slot.window;
}

HWND State::insert(WindowPtr window) {
  std::uint32_t index;
  if (!m_free.empty()) {
    index = m_free.back();
    m_free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(m_slots.size());
    m_slots.emplace_back();
  }
  Slot& slot = m_slots[index];
  slot.generation = slot.generation >= kMaxGeneration ? 1 : slot.generation + 1;
  slot.window = std::move(window);
  const auto value = (static_cast<std::uintptr_t>(slot.generation) << kIndexBits) | (index + 1);
  HWND handle = reinterpret_cast<HWND>(value);
  slot.window->handle = handle;
  return handle;
}

void State::remove(HWND hwnd) {
  const auto value = reinterpret_cast<std::uintptr_t>(hwnd);
  const std::uintptr_t low = value & ((1u << kIndexBits) - 1);
  if (low == 0 || low > m_slots.size()) return;
  Slot& slot = m_slots[low - 1];
  if (slot.generation != (value >> kIndexBits) || !slot.window) return;
  slot.window.reset();
  m_free.push_back(static_cast<std::uint32_t>(low - 1));
}

DWORD currentThreadId() { return static_cast<DWORD>(::gettid()); }

QueuePtr currentQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<ThreadQueue>(currentThreadId());
    State& s = state();
    Lock lock(s.mutex);
    s.queues.push_back(queue);
    t_queue.queue = queue;
  }
  return t_queue.queue;
}

void failInvalidHandle() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

WindowPtr lookupOrFail(Lock& lock, HWND hwnd) {
  WindowPtr w = lockedState(lock).lookup(hwnd);
  if (!w) {
    lock.unlock();
    failInvalidHandle();
  }
  return w;
}

LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  if (!proc) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Tree and coordinates

WindowPtr rootOf(const Lock& lock, WindowPtr w) {
  const State& s = lockedState(lock);
  while (w && w->parent) w = s.lookup(w->parent);
  return w;
}

bool isDescendant(const Lock& lock, HWND ancestor, HWND hwnd) {
  const State& s = lockedState(lock);
  WindowPtr w = s.lookup(hwnd);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = s.lookup(w->parent);
  }
  return false;
}

POINT clientOriginInSurface(const Lock& lock, const Window& w) {
  const State& s = lockedState(lock);
  if (!w.parent) return {w.client.left - w.rect.left, w.client.top - w.rect.top};
  WindowPtr parent = s.lookup(w.parent);
  POINT origin = parent ? clientOriginInSurface(lock, *parent) : POINT{};
  return {origin.x + w.client.left, origin.y + w.client.top};
}

POINT windowOriginInSurface(const Lock& lock, const Window& w) {
  const State& s = lockedState(lock);
  if (!w.parent) return {0, 0};
  WindowPtr parent = s.lookup(w.parent);
  POINT origin = parent ? clientOriginInSurface(lock, *parent) : POINT{};
  return {origin.x + w.rect.left, origin.y + w.rect.top};
}

POINT clientOriginOnScreen(const Lock& lock, const Window& w) {
  const State& s = lockedState(lock);
  if (!w.parent) return {w.client.left, w.client.top};
  WindowPtr parent = s.lookup(w.parent);
  POINT origin = parent ? clientOriginOnScreen(lock, *parent) : POINT{};
  return {origin.x + w.client.left, origin.y + w.client.top};
}

RECT clientRectOnScreen(const Lock& lock, const Window& w) {
  const POINT o = clientOriginOnScreen(lock, w);
  return {o.x, o.y, o.x + (w.client.right - w.client.left), o.y + (w.client.bottom - w.client.top)};
}

RECT windowRectOnScreen(const Lock& lock, const Window& w) {
  const State& s = lockedState(lock);
  if (!w.parent) return w.rect;
  WindowPtr parent = s.lookup(w.parent);
  const POINT o = parent ? clientOriginOnScreen(lock, *parent) : POINT{};
  return {o.x + w.rect.left, o.y + w.rect.top, o.x + w.rect.right, o.y + w.rect.bottom};
}

bool isShowing(const Lock& lock, const Window& w) {
  const State& s = lockedState(lock);
  const Window* cur = &w;
  WindowPtr hold;
  for (;;) {
    if (!cur->visibleFlag() || cur->life == Life::Dead) return false;
    if (!cur->parent) return !cur->minimized;
    hold = s.lookup(cur->parent);
    if (!hold) return false;
    cur = hold.get();
  }
}

namespace {

RECT clientRectInSurface(const Lock& lock, const Window& w) {
  const POINT o = clientOriginInSurface(lock, w);
  return {o.x, o.y, o.x + (w.client.right - w.client.left), o.y + (w.client.bottom - w.client.top)};
}

RECT windowRectInSurface(const Lock& lock, const Window& w) {
  const POINT o = windowOriginInSurface(lock, w);
  return {o.x, o.y, o.x + w.width(), o.y + w.height()};
}

}  // namespace

gdi::Region visibleRegion(const Lock& lock, const Window& w, bool wholeWindow) {
  const State& s = lockedState(lock);
  if (!isShowing(lock, w)) return {};
  gdi::Region region(wholeWindow ? windowRectInSurface(lock, w) : clientRectInSurface(lock, w));
  // Children are clipped to their parent's client area; a WS_CLIPSIBLINGS window also leaves out
  // the siblings above it in the Z-order.
  const Window* cur = &w;
  WindowPtr hold;
  while (cur->parent) {
    WindowPtr parent = s.lookup(cur->parent);
    if (!parent) return {};
    region.intersect(clientRectInSurface(lock, *parent));
    if (cur->style & WS_CLIPSIBLINGS) {
      for (HWND sibling : parent->children) {
        if (sibling == cur->handle) break;
        WindowPtr sib = s.lookup(sibling);
        if (sib && sib->visibleFlag()) region.subtract(windowRectInSurface(lock, *sib));
      }
    }
    hold = parent;
    cur = hold.get();
  }
  region.intersect(RECT{0, 0, cur->width(), cur->height()});
  if (w.style & WS_CLIPCHILDREN) {
    for (HWND child : w.children) {
      WindowPtr c = s.lookup(child);
      if (c && c->visibleFlag()) region.subtract(windowRectInSurface(lock, *c));
    }
  }
  return region;
}

// ---------------------------------------------------------------------------------------------
// Text for the display

namespace {

// Code page 1252 in 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string toUtf8(const std::string& narrow) {
  std::string out;
  out.reserve(narrow.size());
  for (char c : narrow) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t cp = byte;
    if (byte >= 0x80 && byte < 0xA0) cp = kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : '?';
    appendUtf8(out, cp);
  }
  return out;
}

char fromCodePoint(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  }
  return 0;
}

}  // namespace platform::user::detail

namespace platform::user {

void SetWindowObserver(WindowObserver* observer) { detail::g_observer.store(observer, std::memory_order_release); }

}  // namespace platform::user
