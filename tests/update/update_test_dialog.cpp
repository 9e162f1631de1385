/*
 * Runs the update worker against a live dialog. The dialog publishes its window, opens the notice
 * and only then starts the thread, which gets the dialog's pointer. On destruction it withdraws
 * the window first and then closes the notice.
 */
#include "update_test_dialog.h"

#include "update/UpdateCheck.h"
#include "update_test_dialog_resource.h"

std::atomic<HWND> UpdateTestDialog::s_hWndOpen{nullptr};
std::atomic<bool> UpdateTestDialog::s_bWorkerDone{false};

namespace {

UINT JoinableWorker(LPVOID pParam) {
  const UINT result = UpdateCheckThreadProc(pParam);
  UpdateTestDialog::s_bWorkerDone = true;
  return result;
}

}  // namespace

LRESULT NoticeLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
  if (message == WM_SETTEXT) {
    m_texts.emplace_back(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
    // Posted rather than sent, so the call that set the text returns before the dialog starts to
    // close.
    if (m_bCloseParentOnText) ::PostMessageA(::GetParent(m_hWnd), WM_COMMAND, IDCANCEL, 0);
  }
  return result;
}

BEGIN_MESSAGE_MAP(UpdateTestDialog, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void UpdateTestDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_UPDATE_NOTICE, m_notice);
}

BOOL UpdateTestDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  s_hWndOpen = m_hWnd;
  OpenUpdateNotice(this);
  if (m_start == Start::AsTheProgram) {
    AfxBeginThread(UpdateCheckThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, NULL);
  } else {
    s_bWorkerDone = false;
    // Starts suspended because a thread that ended before m_bAutoDelete is cleared would delete
    // its own object, leaving m_pWorker dangling.
    m_pWorker = AfxBeginThread(JoinableWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, NULL);
    m_pWorker->m_bAutoDelete = FALSE;
    m_pWorker->ResumeThread();
  }
  if (m_bCloseAtOnce) PostMessage(WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

void UpdateTestDialog::OnDestroy() {
  s_hWndOpen = nullptr;
  CloseUpdateNotice(this);
  CDialog::OnDestroy();
}
