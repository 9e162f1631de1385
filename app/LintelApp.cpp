#include "app/LintelApp.h"

#include "app/CommandLine.h"
#include "dialogs/LintelDlg.h"

BEGIN_MESSAGE_MAP(CLintelApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// A null name lets the framework give the application its default title.
CLintelApp::CLintelApp() : CWinApp(nullptr) {}

// The one application object.
CLintelApp theApp;

BOOL CLintelApp::InitInstance() {
  CLintelDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The dialog has closed: return FALSE so that the framework ends the program instead of
  // entering a message pump of its own.
  return FALSE;
}

BOOL CLintelApp::RunConsoleCommand(int argc, char* argv[], int& nExitCode) {
  CCommandLine cmdLine;
  cmdLine.Parse(argc, argv);
  // Without options the program is the dialog, started on the desktop as ever.
  if (cmdLine.m_nCommand == CCommandLine::cmdDialog) return FALSE;
  nExitCode = cmdLine.Run();
  return TRUE;
}
