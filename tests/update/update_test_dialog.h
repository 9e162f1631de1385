// A dialog of the tests that takes the update notice the way the program's main dialog does:
// OpenUpdateNotice in OnInitDialog just before it starts the worker, CloseUpdateNotice when it is
// destroyed. Its notice label records every text it is given, on the dialog's own thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/mfc.h"

class NoticeLabel : public CStatic {
 public:
  std::vector<std::string> m_texts;
  bool m_bCloseParentOnText = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class UpdateTestDialog : public CDialog {
 public:
  enum class Start {
    AsTheProgram,  // AfxBeginThread(UpdateCheckThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, NULL)
    Joinable,      // the same thread function, on a thread object the test deletes (and so joins);
                   // s_bWorkerDone is set as the function returns
  };

  explicit UpdateTestDialog(Start start) : CDialog(300), m_start(start) {}

  // The open dialog's window, for other threads to post to; null while none is open.
  static std::atomic<HWND> s_hWndOpen;
  static std::atomic<bool> s_bWorkerDone;

  NoticeLabel m_notice;
  bool m_bCloseAtOnce = false;       // ends itself as soon as it started the worker
  CWinThread* m_pWorker = nullptr;   // Start::Joinable: the test deletes it

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  Start m_start;
};
