#include "platform/mfc/CWinThread.h"

#include <memory>
#include <system_error>

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CWnd.h"

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  if (m_thread.joinable()) {
    if (m_thread.get_id() == std::this_thread::get_id()) {
      m_thread.detach();  // the thread is deleting its own object as it ends
    } else {
      {
        // A thread still held back by CREATE_SUSPENDED is let go without running.
        const std::lock_guard lock(m_mutex);
        if (m_suspendCount > 0) {
          m_abandoned = true;
          m_suspendCount = 0;
          m_resumed.notify_all();
        }
      }
      m_thread.join();
    }
  }
  if (platform::mfc::CurrentThreadObject() == this) platform::mfc::SetCurrentThreadObject(nullptr);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT /*nStackSize*/,
                              LPSECURITY_ATTRIBUTES /*lpSecurityAttrs*/) {
  std::unique_lock lock(m_mutex);
  if (m_hThread || m_thread.joinable()) return FALSE;
  m_suspendCount = (dwCreateFlags & CREATE_SUSPENDED) ? 1 : 0;
  try {
    m_thread = std::thread([this] { threadMain(); });
  } catch (const std::system_error&) {
    return FALSE;
  }
  // The new thread waits for m_started, so it cannot run (and delete this object) before the
  // creator is done with it; it first publishes its id, which the creator reports.
  m_resumed.wait(lock, [this] { return m_idKnown; });
  m_hThread = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(m_nThreadID));
  m_started = true;
  m_resumed.notify_all();
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  const std::lock_guard lock(m_mutex);
  const DWORD previous = m_suspendCount;
  if (m_suspendCount > 0 && --m_suspendCount == 0) m_resumed.notify_all();
  return previous;
}

BOOL CWinThread::SetThreadPriority(int nPriority) {
  m_nPriority = nPriority;
  return TRUE;
}

void CWinThread::threadMain() {
  {
    std::unique_lock lock(m_mutex);
    m_nThreadID = platform::user::CurrentThreadId();
    m_idKnown = true;
    m_resumed.notify_all();
    m_resumed.wait(lock, [this] { return m_started && m_suspendCount == 0; });
    if (m_abandoned) return;
  }
  platform::mfc::SetCurrentThreadObject(this);
  if (m_pfnThreadProc) {
    m_pfnThreadProc(m_pThreadParams);
  } else if (InitInstance()) {
    Run();
  } else {
    ExitInstance();
  }
  platform::mfc::SetCurrentThreadObject(nullptr);
  platform::mfc::DeleteIdleTemps();
  Delete();
}

void CWinThread::Delete() {
  // The documented contract of an auto-deleting thread object: it was allocated on the heap
  // (AfxBeginThread does so) and frees itself as its thread ends.
  if (m_bAutoDelete) delete this;
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinThread::Run() {
  MSG peek{};
  for (;;) {
    for (LONG idle = 0; !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle); ++idle) {
    }
    if (!PumpMessage()) return ExitInstance();
  }
}

BOOL CWinThread::PumpMessage() {
  if (::GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG /*lCount*/) {
  platform::mfc::DeleteIdleTemps();
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, pMsg);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  auto thread = std::make_unique<CWinThread>(pfnThreadProc, pParam);
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  // From here the thread owns its object; once resumed it may end and delete it at any moment.
  CWinThread* const started = thread.release();
  if (!(dwCreateFlags & CREATE_SUSPENDED)) started->ResumeThread();
  return started;
}

CWinThread* AfxGetThread() { return platform::mfc::CurrentThreadObject(); }

CWnd* AfxGetMainWnd() {
  const CWinThread* thread = AfxGetThread();
  return thread ? thread->m_pMainWnd : nullptr;
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
  if (CWinThread* thread = AfxGetThread()) return thread->PreTranslateMessage(pMsg);
  return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}
