// CWinApp: the application object. The program defines exactly one, as a global; the entry point
// (AfxWinMain, called by the `main` of platform_mfc_main) initialises the framework, calls its
// InitInstance and, when that returns TRUE, runs the message pump.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CWinThread.h"

// The framework's help command, routed to CWinApp::OnHelp by the application's message map. A
// macro, as in the resource headers that define it too.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CWinApp : public CWinThread {
 public:
  // lpszAppName NULL: the framework names the application itself (see AfxWinInit).
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;

  // Icons of the program's own resources; shared handles, never destroyed.
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

  // The help command. The program ships no help file, so there is nothing to open.
  afx_msg void OnHelp();

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

 private:
  friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPTSTR, int);
  CString m_strAppName;
  CString m_strExeName;
  CString m_strCmdLine;
};

// The one application object, or NULL before it is constructed and after it is destroyed.
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Framework start-up and the entry point that the program's `main` calls.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
