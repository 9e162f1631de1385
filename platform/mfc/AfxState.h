// The MFC core's per-thread state: the map from window handles to the CWnd objects attached to
// them, the temporary wrapper objects that FromHandle hands out for handles nobody attached, and
// the message being dispatched (what Default() and reflection work on). Internal to the layer.
//
// Handle maps are per thread, as in MFC: a CWnd attached on the user-interface thread is found by
// FromHandlePermanent there and not on a worker, which passes HWNDs instead.
#pragma once

#include <utility>

#include "platform/win32/user/user_internal.h"
#include "platform/win32/windows.h"

class CWnd;
class CDC;
class CGdiObject;
class CFont;
class CBitmap;
class CBrush;
class CWinThread;

namespace platform::mfc {

// The permanent map: CWnd objects attached with Attach/SubclassWindow.
CWnd* FindPermanentWnd(HWND hWnd);
void AddPermanentWnd(HWND hWnd, CWnd* wnd);
void RemovePermanentWnd(HWND hWnd);

// Temporary wrappers. A wrapper made while a message is being dispatched lives until that
// dispatch returns; one made outside any dispatch lives until the thread idles (DeleteIdleTemps)
// or ends. So a pointer from FromHandle stays valid for the handler that asked for it.
CWnd* TempWnd(HWND hWnd);
CDC* TempDC(HDC hDC);
CGdiObject* TempGdiObject(HGDIOBJ hObject);
CFont* TempFont(HFONT hFont);
CBitmap* TempBitmap(HBITMAP hBitmap);
CBrush* TempBrush(HBRUSH hBrush);
// Deletes the wrappers made outside any dispatch, when called outside any dispatch.
void DeleteIdleTemps();
// How many temporary wrappers the thread holds (for tests of their lifetime).
std::size_t TempObjectCount();

// The message this thread is dispatching through AfxWndProc (all zero outside a dispatch).
const MSG& CurrentMessage();

// Marks one dispatch: makes `msg` the current message and, on leaving, restores the previous one
// and deletes the temporary wrappers made during the dispatch.
class DispatchScope {
 public:
  explicit DispatchScope(const MSG& msg);
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  MSG m_saved;
  int m_depth;
};

// Installs the window-creation hook (platform::user::SetWindowCreationHook) for one creation and
// removes it when the creation ends, however it ends, an exception included: a hook left behind
// would attach the thread's next window, whoever creates it, to the object that asked.
class CreationHookScope {
 public:
  explicit CreationHookScope(platform::user::WindowCreationHook hook) {
    platform::user::SetWindowCreationHook(std::move(hook));
  }
  ~CreationHookScope() { platform::user::SetWindowCreationHook(nullptr); }
  CreationHookScope(const CreationHookScope&) = delete;
  CreationHookScope& operator=(const CreationHookScope&) = delete;
};

// The CWinThread object of the calling thread (the application object on the main thread).
CWinThread* CurrentThreadObject();
void SetCurrentThreadObject(CWinThread* thread);

}  // namespace platform::mfc
