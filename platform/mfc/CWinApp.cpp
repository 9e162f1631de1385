#include "platform/mfc/CWinApp.h"

#include <cerrno>

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/resources/resources.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
  // The application object is constructed during static initialisation, on the main thread,
  // and is that thread's CWinThread.
  g_app = this;
  platform::mfc::SetCurrentThreadObject(this);
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCEA(nIDResource)); }

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
  return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
  return ::LoadCursorA(nullptr, lpszCursorName);
}

void CWinApp::OnHelp() {}

BOOL CWinApp::RunConsoleCommand(int /*argc*/, char* /*argv*/[], int& /*nExitCode*/) { return FALSE; }

CWinApp* AfxGetApp() { return g_app; }

LPCTSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = g_app;
  if (!app) return FALSE;
  app->m_hInstance = hInstance;
  app->m_strCmdLine = lpCmdLine;
  app->m_lpCmdLine = app->m_strCmdLine.GetBuffer();
  app->m_nCmdShow = nCmdShow;
  // The executable's name without directory, as the framework's default application name.
  app->m_strExeName = program_invocation_short_name;
  app->m_pszExeName = app->m_strExeName;
  if (!app->m_pszAppName) {
    app->m_strAppName = app->m_strExeName;
    app->m_pszAppName = app->m_strAppName;
  }
  return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) return -1;
  // A dialog-based program runs its dialog inside InitInstance and returns FALSE: no pump then.
  // m_pMainWnd is not used afterwards, as it usually points at that dialog, already destroyed.
  const int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
  platform::mfc::DeleteIdleTemps();
  return exitCode;
}
