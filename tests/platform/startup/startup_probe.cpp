// A program that starts the way the application does (StartOnDesktop, for a manifest that asks
// for administrator rights), then says who it runs as and shows a window, so that the tests see
// which start-up path it took.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/display/display.h"
#include "platform/startup/DesktopStartup.h"

int main(int argc, char** argv) {
  const bool requiresAdministrator = true;
  if (auto status = platform::startup::StartOnDesktop(argc, argv, requiresAdministrator)) {
    return *status;
  }
  auto& backend = platform::display::GetBackend();
  const auto surface = backend.createSurface(platform::display::SurfaceKind::Normal, {0, 0, 64, 64});
  backend.show(surface, true);
  std::printf("running as uid %d\n", static_cast<int>(::geteuid()));
  return 0;
}
