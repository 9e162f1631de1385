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

  // Not in MFC: a console mode, which a Windows program would get by attaching to its parent's
  // console in InitInstance. The entry point calls it first, before the program is started on the
  // desktop: no display is opened, no window created and no administrator rights asked for yet.
  // argc and argv are the process's, as `main` got them. A program that serves a command line of
  // its own on the terminal overrides it and returns TRUE when it has done so: the process then
  // ends with nExitCode. FALSE (the default) starts the program on the desktop as usual.
  virtual BOOL RunConsoleCommand(int argc, char* argv[], int& nExitCode);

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

// Console mode (see CWinApp::RunConsoleCommand): runs this program again with the arguments
// ppszArgs[0..nArgs) as administrator and waits for it. The administrator's password is asked for
// only where there is a terminal (by the desktop's agent, or on the terminal itself); with none, as
// in a script or a scheduled job, it fails at once. TRUE: the elevated copy ran, and nExitCode is
// its exit status. FALSE: no copy ran (also for a process that is administrator already), and strReason says
// why, in a sentence without its full stop ("There is no terminal to ask for the administrator password on").
// Defined with the program's entry point.
BOOL AfxRunAsAdministrator(int nArgs, const LPCTSTR* ppszArgs, int& nExitCode, CString& strReason);
