// The window layer's own calls, which are not Win32: the nested message loop, the window-menu and
// window-creation hooks, the framebuffers behind top-level windows, the layer's clock and thread
// ids, and the reset between tests. The dialog manager, the controls, the MFC core, the display
// code and the tests include this header; the program does not, so that platform/mfc.h shows it
// the Win32 surface and nothing of the layer's inside.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32/user/user.h"

namespace platform::gdi {
struct Surface;
}

namespace platform::user {

// Pumps messages until `done` returns true: the nested loop of modal dialogs, message boxes and
// caption tracking. Each message first goes to `preTranslate` (true = consumed, as
// IsDialogMessage); `onIdle` runs each time the queue runs dry, before the loop waits. A WM_QUIT
// ends the loop early: it is posted again for the outer loop, and the call returns false.
struct ModalLoopHooks {
  std::function<bool(MSG&)> preTranslate;
  std::function<void()> onIdle;
};
bool RunModalLoop(const std::function<bool()>& done, const ModalLoopHooks& hooks = {});

// Opens the window menu of a top-level window at a screen point (WM_SYSCOMMAND with SC_MOUSEMENU
// or SC_KEYMENU reaching DefWindowProc). The menu code installs it; without it nothing opens.
using SystemMenuHandler = std::function<void(HWND hwnd, POINT screenPoint, bool fromKeyboard)>;
void SetSystemMenuHandler(SystemMenuHandler handler);

// Runs `hook` once, for the next window the calling thread creates: after the window exists and
// before its first message (WM_GETMINMAXINFO, WM_NCCREATE), as a CBT hook's HCBT_CREATEWND does.
// The MFC core attaches its object there so that the object's map sees every message. Installing
// a new hook replaces one not yet used; an empty function removes it.
using WindowCreationHook = std::function<void(HWND hwnd)>;
void SetWindowCreationHook(WindowCreationHook hook);

// Calls `watcher` on the calling thread after each move of the pointer over its windows or off
// them, whichever window is under it now. The tooltip control hides a tip as soon as the pointer
// leaves its tool, as Windows' does, though the tool's owner relays only what reaches its own
// window. One watcher per window; an empty function removes it, and so does the window's end.
using PointerWatcher = std::function<void()>;
void SetPointerWatcher(HWND hwnd, PointerWatcher watcher);

// The framebuffer a top-level window paints into (null for a child or a dead handle). Owned by the
// window layer; valid until the window is destroyed.
platform::gdi::Surface* GetWindowSurface(HWND topLevel);

// The display surface (platform::display::SurfaceId) that shows a top-level window; 0 for a child
// or a dead handle.
std::uint32_t GetDisplaySurface(HWND topLevel);

// Milliseconds on the clock the layer runs on: the display backend's (virtual in the headless
// backend, so that tests advance timers and double-click intervals without sleeping).
DWORD GetTickCountForWindows();

// What happens to windows, told to one observer beside the program, as Windows tells accessibility
// tools through its window events (EVENT_OBJECT_CREATE, EVENT_OBJECT_FOCUS, EVENT_SYSTEM_FOREGROUND
// and the like). The accessibility module listens here, so that the window layer knows nothing of
// it. Each call comes after the change is made, on the thread that made it, with the layer's lock
// released, so that the observer may call any window function.
enum class WindowEvent : std::uint8_t {
  Created,        // after WM_CREATE, before the window first shows
  Destroyed,      // after WM_NCDESTROY: the handle is dead already
  Shown,          // WS_VISIBLE set
  Hidden,         // WS_VISIBLE cleared
  TextChanged,    // WM_SETTEXT reached DefWindowProc
  StateChanged,   // enabled or disabled, style bits, minimized or restored
  FocusChanged,   // the window that has the keyboard focus now (null: none)
  ActiveChanged,  // the top-level window active now (null: none)
};
class WindowObserver {
 public:
  virtual void onWindowEvent(WindowEvent event, HWND hwnd) = 0;

 protected:
  ~WindowObserver() = default;
};
// One observer at a time; null removes it. It must outlive its installation.
void SetWindowObserver(WindowObserver* observer);

// True while the calling thread is inside RunModalLoop (any depth).
bool IsInModalLoop();

// The calling thread's identifier as PostThreadMessage, EnumThreadWindows and
// GetWindowThreadProcessId know it: the system's thread id.
DWORD CurrentThreadId();

// Test support: destroys every window of the calling thread, drops its queue, timers, capture and
// focus, and unregisters every class registered so far, so that a test starts from nothing.
void ResetThreadForTesting();

}  // namespace platform::user
