// Starts the way the program does (StartOnDesktop, for a manifest that asks for administrator
// rights) and says at its end which proxy variables it had, so that the relaunch test sees what
// reached the copy that pkexec started.
#include <cstdio>
#include <cstdlib>

#include "platform/startup/DesktopStartup.h"

namespace {

void sayProxyVariables() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name)) std::printf("%s=%s\n", name, value);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(sayProxyVariables);
  if (auto status = platform::startup::StartOnDesktop(argc, argv, true)) return *status;
  std::printf("running\n");
  return 0;
}
