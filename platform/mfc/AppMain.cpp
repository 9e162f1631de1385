// The process entry point of a program built on the MFC core: the C++ `main` plays WinMain and
// hands over to the framework (AfxWinMain), which calls the application object's InitInstance.
#include <string>

#include "platform/display/x11/DesktopStartup.h"
#include "platform/mfc/CWinApp.h"
#include "platform/rc/resources.h"

int main(int argc, char** argv) {
  // The command line without the program name, arguments separated by single spaces.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // On the desktop: the windows go to the X display, and a manifest that requires administrator
  // rights makes the program run as root or not at all.
  if (auto status =
          platform::display::x11::StartOnDesktop(argc, argv, platform::rc::ManifestRequiresAdministrator())) {
    return *status;
  }
  // The update worker may still wait on the network: the process ends without waiting for it and
  // without tearing down what it uses.
  platform::mfc::EndProcess(AfxWinMain(::GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL));
}
