// The process entry point of a program built on the MFC core: the C++ `main` plays WinMain and
// hands over to the framework (AfxWinMain), which calls the application object's InitInstance.
// Before that the application object may serve a command line on the terminal
// (CWinApp::RunConsoleCommand), with no display and no window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/accessibility/accessibility_internal.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/startup/DesktopStartup.h"
#include "platform/startup/Elevation.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/resources/resources_internal.h"

extern "C" void __lsan_do_leak_check() __attribute__((weak));

// Read by LeakSanitizer, when the build has it. fontconfig keeps pointers to parts of its
// configuration inside the cache files it maps into memory, where the leak check does not look;
// FcFini would free those parts at exit, but endProcess checks before any teardown.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Ends the process as Windows does when WinMain returns: threads that still run (the update
// worker waiting on the network) stop where they are, and nothing they may still use (the window
// layer, the display, the HTTP client) is torn down under them, as static destructors would.
// Output is flushed first, and a build with LeakSanitizer checks for leaks as it would at exit;
// the check stops every thread while it looks, and what a running thread holds counts as
// reachable.
[[noreturn]] void endProcess(int exitCode) {
  std::fflush(nullptr);
  if (&__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
  std::_Exit(exitCode);
}

}  // namespace

BOOL AfxRunAsAdministrator(int nArgs, const LPCTSTR* ppszArgs, int& nExitCode, CString& strReason) {
  const std::vector<std::string> args(ppszArgs, ppszArgs + nArgs);
  using Kind = platform::startup::ElevationOutcome::Kind;
  const auto outcome = platform::startup::RunAsAdministratorFromTerminal(args);
  if (outcome.kind == Kind::NotNeeded) {
    strReason = "It runs as administrator already";
    return FALSE;
  }
  if (outcome.kind == Kind::Refused) {
    strReason = outcome.message.c_str();
    return FALSE;
  }
  nExitCode = outcome.exitStatus;
  return TRUE;
}

int main(int argc, char** argv) {
  if (CWinApp* app = AfxGetApp()) {
    int exitCode = 0;
    if (app->RunConsoleCommand(argc, argv, exitCode)) endProcess(exitCode);
  }
  // The command line without the program name, arguments separated by single spaces.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // On the desktop: the windows go to the X display, and a manifest that requires administrator
  // rights makes the program run as root or not at all. A refusal is told in a message box as well,
  // as a user who started the program from the menu never sees standard error.
  const auto tellRefused = [&](const std::string& why) {
    AfxWinInit(::GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    AfxMessageBox(why.c_str(), MB_OK | MB_ICONERROR);
  };
  if (auto status = platform::startup::StartOnDesktop(
          argc, argv, platform::rc::ManifestRequiresAdministrator(), tellRefused)) {
    endProcess(*status);
  }
  platform::accessibility::StartAccessibility();
  endProcess(AfxWinMain(::GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL));
}
