// The window layer's inside: window classes, window objects behind the handles, the per-thread
// queues and the one lock that guards them. Window procedures are always called with the lock
// released, and a window is always looked up again by handle after a call, because the procedure
// may have destroyed it.
#pragma once

#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user_internal.h"

namespace platform::user::detail {

class ThreadQueue;

// The layer's lock as its holder has it. Helpers that read or change what the lock guards take it
// as proof that their caller holds it.
using Lock = std::unique_lock<std::mutex>;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;  // registered by the layer itself; survives test resets
};

enum class Life : std::uint8_t { Alive, Destroying, Dead };

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::shared_ptr<ThreadQueue> queue;  // the owning thread's
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT_PTR id = 0;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // Z-order, topmost first
  RECT rect{};    // the window: parent client coordinates for a child, screen for a top-level window
  RECT client{};  // the client area, in the same coordinates
  std::string text;
  HFONT font = nullptr;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  // SetProp's list: names as given (or "#n" for an atom), compared without case as atoms are.
  std::vector<std::pair<std::string, HANDLE>> properties;
  bool minimized = false;
  bool hiddenWithOwner = false;  // hidden because its owner was minimized
  WORD uiState = 0;              // UISF_ bits: the keyboard cues this window hides
  Life life = Life::Alive;

  // Painting: what needs painting, in client coordinates.
  gdi::Region update;
  bool erase = false;
  bool internalPaint = false;
  bool frameDirty = false;

  // Top-level windows: the surface on the display and the framebuffer all descendants paint in.
  display::SurfaceId surface = 0;
  std::shared_ptr<gdi::Surface> pixels;
  RECT presentDirty{};  // framebuffer coordinates; empty when nothing waits to be presented

  bool isChild() const { return parent != nullptr; }
  bool visibleFlag() const { return (style & WS_VISIBLE) != 0; }
  bool enabledFlag() const { return (style & WS_DISABLED) == 0; }
  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
};

using WindowPtr = std::shared_ptr<Window>;

struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct QueueEntry {
  MSG msg{};
  bool raw = false;  // an input event not yet turned into a message
  display::Event event;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
};

struct MouseTracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;
};

struct LastClick {
  HWND hwnd = nullptr;
  UINT button = 0;  // WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN
  bool client = true;
  std::uint64_t time = 0;
  POINT screen{};
  bool consumed = true;  // became a double click (or none yet): the next click starts anew
};

// One per thread that uses the window layer: its messages and its input state.
class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD threadId) : m_threadId(threadId) {}

  DWORD threadId() const { return m_threadId; }

  // All of the following are guarded by the layer's lock.
  std::deque<QueueEntry> posted;
  std::deque<std::shared_ptr<SentMessage>> inbox;
  std::vector<Timer> timers;
  bool quitPosted = false;
  int quitCode = 0;
  bool dead = false;
  int sendDepth = 0;
  int modalDepth = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HCURSOR cursor = nullptr;
  MouseTracking tracking;
  LastClick lastClick;
  HWND mouseWindow = nullptr;  // the window the pointer was last over
  MSG lastMessage{};           // for GetMessageTime / GetMessagePos
  std::vector<std::pair<HWND, PointerWatcher>> pointerWatchers;
  std::condition_variable wakeUp;
  bool waitingInBackend = false;
  bool waiting = false;

  // Wakes the thread out of whatever wait it is in.
  void notify(const Lock& lock);

 private:
  DWORD m_threadId;
};

using QueuePtr = std::shared_ptr<ThreadQueue>;

// A device context the layer handed out for a window (GetDC, GetWindowDC, BeginPaint).
struct DcRecord {
  HDC dc = nullptr;
  HWND top = nullptr;  // the top-level window whose framebuffer it draws on; null for the screen
  std::shared_ptr<gdi::Surface> pixels;
  RECT bounds{};  // what it may touch, in framebuffer coordinates
};

// Everything the layer knows, behind one lock.
class State {
 public:
  std::mutex mutex;

  std::vector<DcRecord> dcs;

  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;

  std::vector<QueuePtr> queues;
  ThreadQueue* backendWaiter = nullptr;

  std::vector<HWND> topLevels;  // Z-order, topmost first

  SystemMenuHandler systemMenuHandler;

  // Key state for GetKeyState: bit 0x80 down, bit 0x01 toggled.
  BYTE keys[256] = {};
  // Whether the last key or button press came from the keyboard (UIS_INITIALIZE decides by it).
  bool lastInputFromKeyboard = false;
  POINT cursorPos{};

  // Handle table.
  WindowPtr lookup(HWND hwnd) const;             // null for dead, stale or bogus handles
  HWND insert(WindowPtr window);
  void remove(HWND hwnd);
  template <class Visit>
  void forEachWindow(Visit visit) const {
    for (const auto& slot : m_slots) {
      if (slot.window) visit(slot.window);
    }
  }

 private:
  struct Slot {
    std::uint32_t generation = 0;
    WindowPtr window;
  };
  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_free;
};

State& state();

// The desktop: a handle naming the screen. Its slot bits are empty, so it never meets a real
// window; rectangle and coordinate queries on it give the screen.
inline HWND desktopHandle() { return reinterpret_cast<HWND>(std::uintptr_t{1} << 16); }

// Checks, in debug builds, that `lock` holds the layer's lock: a helper called without it, or after
// its caller released it around a window procedure, stops at once instead of racing.
inline void assertHeld([[maybe_unused]] const Lock& lock) {
  assert(lock.owns_lock() && lock.mutex() == &state().mutex);
}

// The layer's state, for a caller that holds its lock.
inline State& lockedState(const Lock& lock) {
  assertHeld(lock);
  return state();
}

// The calling thread's queue, made on first use.
QueuePtr currentQueue();
DWORD currentThreadId();

void failInvalidHandle();
// Looks a window up with the lock held. A dead, stale or bogus handle releases the lock, sets
// ERROR_INVALID_WINDOW_HANDLE and gives null, so that the caller only returns its failure value.
WindowPtr lookupOrFail(Lock& lock, HWND hwnd);

// The window an API function works on, with the layer's lock held from here to the end of the
// call:
//   LockedWindow w(hwnd);
//   if (!w) return FALSE;  // the lock is released and ERROR_INVALID_WINDOW_HANDLE set
//   ... w->style ...
// A call that runs a window procedure releases the lock first through lock(); the window object
// stays valid, but it must be looked up again by handle once the lock is taken back.
class LockedWindow {
 public:
  explicit LockedWindow(HWND hwnd) : m_lock(state().mutex), m_window(lookupOrFail(m_lock, hwnd)) {}

  explicit operator bool() const { return m_window != nullptr; }
  Window* operator->() const { return m_window.get(); }
  Window& operator*() const { return *m_window; }
  const WindowPtr& ptr() const { return m_window; }
  Lock& lock() { return m_lock; }

 private:
  Lock m_lock;
  WindowPtr m_window;
};

// Calls the window's procedure on the calling thread (no lock held).
LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage without the Win32 wrapping.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Tree and coordinates.
WindowPtr rootOf(const Lock& lock, WindowPtr w);
bool isDescendant(const Lock& lock, HWND ancestor, HWND hwnd);
POINT clientOriginInSurface(const Lock& lock, const Window& w);
POINT windowOriginInSurface(const Lock& lock, const Window& w);
POINT clientOriginOnScreen(const Lock& lock, const Window& w);
RECT clientRectOnScreen(const Lock& lock, const Window& w);
RECT windowRectOnScreen(const Lock& lock, const Window& w);
bool isShowing(const Lock& lock, const Window& w);  // it and every ancestor visible, top not minimized
// What of the window shows on its framebuffer, in framebuffer coordinates.
gdi::Region visibleRegion(const Lock& lock, const Window& w, bool wholeWindow);

// Painting (PaintApi.cpp).
void invalidate(const Lock& lock, Window& w, const gdi::Region& clientRegion, bool erase, UINT rdwFlags);
void markPresentDirty(const Lock& lock, Window& top, const RECT& surfaceRect);
// Presents what the thread painted since the last time; true when something was presented (the
// lock was released meanwhile).
bool presentPending(Lock& lock, ThreadQueue& q);
bool findPaintWindow(const Lock& lock, ThreadQueue& q, HWND filter, HWND& found);
void resizeFramebuffer(const Lock& lock, Window& top);

// Input (InputApi.cpp): turns a raw display event into the messages it makes (often one, sometimes
// none, a WM_MOUSELEAVE before a mouse move). Called on the owning thread without the lock.
std::vector<MSG> translateEvent(const display::Event& event);
// Hit-testing from a screen point down a window's tree (InputApi.cpp): WM_NCHITTEST goes to windows
// of the calling thread, and HTTRANSPARENT hands the point to the windows beneath. `forMouse`
// routes input (a disabled top-level window answers HTERROR, a disabled child lets its parent
// have the input); otherwise disabled windows are skipped, as WindowFromPoint does.
struct Hit {
  HWND hwnd = nullptr;
  LRESULT code = HTNOWHERE;
};
Hit hitTest(HWND hwnd, POINT screen, bool forMouse);

// Minimizing and restoring a top-level window (PositionApi.cpp); `tellBackend` is false when the
// desktop did it already.
void setMinimized(HWND hwnd, bool minimize, bool tellBackend);
// The desktop moved or resized a top-level window.
void applyDesktopRect(HWND hwnd, const RECT& screenRect);

// Activation and focus (FocusApi.cpp). `fromDesktop`: the desktop already moved its focus.
void activate(HWND top, bool fromDesktop);
HWND setFocusWindow(HWND hwnd);  // WM_KILLFOCUS / WM_SETFOCUS without activation; returns the old focus
// Asks the display for the keyboard for the active top-level window `top`, which the layer may
// believe active while the desktop gave the keyboard elsewhere (no window manager restored it).
void claimKeyboard(HWND top);
WindowPtr topLevelForSurface(const Lock& lock, display::SurfaceId surface);
void windowGoingAway(HWND hwnd);  // focus, capture, activation and tracking leave the tree

// Message retrieval (MessageApi.cpp). Returns 1 with a message, 0 with none (not waiting, or
// `stopAfterSent` and sent messages were handled), -1 for a bad window filter.
int retrieve(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags, bool wait,
             bool stopAfterSent);
// Hands every pending display event to the queue of the thread that owns its window.
void pumpBackend(const Lock& lock);
// Posts a message to a queue, waking its thread.
void postLocked(const Lock& lock, ThreadQueue& q, const MSG& msg);
std::uint64_t now();

// Tells the window observer, if any (WindowState.cpp). Called without the lock.
void notifyObserver(WindowEvent event, HWND hwnd);

// Non-client area (NonClient.cpp).
RECT frameInsets(DWORD style, DWORD exStyle);

// Text for the display (UTF-8 from the program's narrow code page).
std::string toUtf8(const std::string& narrow);
char fromCodePoint(std::uint32_t codePoint);

}  // namespace platform::user::detail
