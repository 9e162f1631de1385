// CWinThread and AfxBeginThread: MFC's thread object. A worker thread runs a function
// `UINT fn(LPVOID)`; the object deletes itself when the thread ends unless m_bAutoDelete was
// cleared before the thread started (create it with CREATE_SUSPENDED, clear the flag, then
// ResumeThread). The application object is the CWinThread of the main thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/mfc/CCmdTarget.h"
#include "platform/win32/windows.h"

class CWnd;

// Thread creation values of the kernel's thread API, which AfxBeginThread passes on.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  // Waits for a thread that is still running: the thread reads the object until its very end, so
  // the object must outlive it.
  ~CWinThread() override;

  // Starts the thread (held back until ResumeThread with CREATE_SUSPENDED). The stack size and
  // security attributes are accepted and not used here. FALSE when a thread was started before.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                    LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  // Lets a suspended thread run; returns the previous suspend count (1), or 0 when it was running.
  DWORD ResumeThread();
  // The priority is remembered and reported; Linux threads of a normal user all run alike.
  int GetThreadPriority() const { return m_nPriority; }
  BOOL SetThreadPriority(int nPriority);
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message pump of a thread that has windows: runs until WM_QUIT, then ExitInstance.
  virtual int Run();
  virtual BOOL PumpMessage();
  // Called when the thread's queue runs dry; frees the temporary MFC objects of the thread.
  // Returns TRUE to be called again before waiting (no more idle work here: FALSE).
  virtual BOOL OnIdle(LONG lCount);
  // Offers a message to the windows it is for (CWnd::PreTranslateMessage, from the target window
  // up to the main window) before it is dispatched. TRUE = consumed.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Deletes the object when m_bAutoDelete is set; called as the thread ends.
  virtual void Delete();

  CWnd* m_pMainWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;  // non-null once started; identifies the thread, cannot be waited on
  DWORD m_nThreadID = 0;       // the system thread id (PostThreadMessage)
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

 protected:
  MSG m_msgCur{};  // the message the pump is handling

 private:
  void threadMain();

  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::condition_variable m_resumed;
  bool m_idKnown = false;    // the thread has published m_nThreadID
  bool m_started = false;    // the creator has finished setting the thread up
  bool m_abandoned = false;  // the object went before a suspended thread was resumed
  DWORD m_suspendCount = 0;
  int m_nPriority = THREAD_PRIORITY_NORMAL;
};

// Creates a CWinThread for pfnThreadProc(pParam) and starts it. The thread object deletes itself
// when the thread ends (m_bAutoDelete). NULL when the thread cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

// The CWinThread of the calling thread (the application object on the main thread), or NULL.
CWinThread* AfxGetThread();
// The calling thread's main window (its CWinThread's m_pMainWnd), or NULL.
CWnd* AfxGetMainWnd();
// Offers a message to the calling thread's windows before dispatch, as the message pumps do.
BOOL AfxPreTranslateMessage(MSG* pMsg);
