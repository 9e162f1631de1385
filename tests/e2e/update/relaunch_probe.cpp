// Starts the way the program does (StartOnDesktop, for a manifest that asks for administrator
// rights), after saying which proxy variables it was given, so that the relaunch test sees what
// reached the copy that pkexec started.
#include <cstdio>
#include <cstdlib>

#include "platform/display/x11/DesktopStartup.h"

int main(int argc, char** argv) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name)) std::printf("%s=%s\n", name, value);
  }
  std::fflush(stdout);
  if (auto status = platform::display::x11::StartOnDesktop(argc, argv, true)) return *status;
  std::printf("running\n");
  return 0;
}
