// A program built the way the real one is: a global application object and the framework's entry
// point from platform_mfc_main. The process exit code tells the test what the framework did: 0 when
// InitInstance ran once, after static initialisation, with the framework set up, and returning
// FALSE ended the program through ExitInstance without running a message pump.
#include <cstdio>

#include "platform/mfc.h"

namespace {

bool g_constructedBeforeMain = false;

class EntryApp : public CWinApp {
 public:
  EntryApp() { g_constructedBeforeMain = true; }

  BOOL InitInstance() override {
    ++m_initCalls;
    m_setUpRight = g_constructedBeforeMain && AfxGetApp() == this && AfxGetThread() == this &&
                   m_hInstance == ::GetModuleHandleA(nullptr) && m_pszAppName != nullptr &&
                   m_pszAppName[0] != '\0';
    // A posted message that a pump would dispatch; none may run after InitInstance says FALSE.
    ::PostQuitMessage(5);
    return FALSE;
  }

  int ExitInstance() override {
    const int base = CWinApp::ExitInstance();
    if (m_initCalls != 1 || !m_setUpRight) {
      std::fprintf(stderr, "InitInstance calls %d, set up right %d\n", m_initCalls, m_setUpRight);
      return 1;
    }
    // No pump ran: the quit message is still queued, and the exit code is the framework's 0.
    MSG msg{};
    if (base != 0 || !::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
      std::fprintf(stderr, "a message pump ran (exit code %d)\n", base);
      return 2;
    }
    return 0;
  }

 private:
  int m_initCalls = 0;
  bool m_setUpRight = false;
};

EntryApp theApp;

}  // namespace
