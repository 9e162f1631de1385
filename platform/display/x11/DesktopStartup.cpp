#include "platform/display/x11/DesktopStartup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/x11/Elevation.h"
#include "platform/display/x11/X11Backend.h"

namespace platform::display::x11 {

namespace {

std::string programName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "program";
  const std::string path = argv[0];
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The user's proxy setting, which the HTTP client reads from the environment (WinHTTP's default
// proxy). pkexec clears the environment, so the elevated copy takes these from the copy that asked.
const std::vector<std::string> kProxyVariables = {"http_proxy",  "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                  "all_proxy",   "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

void reportNoDisplay(const std::string& program, const std::string& reason) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr,
                 "%s: cannot open a window: the DISPLAY environment variable is not set. "
                 "Run it on an X desktop, or set DISPLAY to a running X server.\n",
                 program.c_str());
  } else {
    std::fprintf(stderr,
                 "%s: cannot open a window: the X display DISPLAY=\"%s\" cannot be reached (%s). "
                 "Check that the X server runs and that DISPLAY names it.\n",
                 program.c_str(), display, reason.c_str());
  }
}

}  // namespace

std::optional<int> StartOnDesktop(int argc, char** argv, bool requiresAdministrator) {
  const std::string program = programName(argc, argv);
  // A copy that pkexec started has none of the user's proxy setting: it is in the environment of
  // the copy that asked, which waits for this one.
  TakeCarriedFromParent(kProxyVariables);
  // The display first: without one there is nothing to ask for rights with, nor to show.
  std::string error;
  auto backend = X11Backend::open(Options{}, &error);
  if (!backend) {
    reportNoDisplay(program, error);
    return 1;
  }
  if (requiresAdministrator && ::geteuid() != 0) {
    // The elevated copy opens its own connection; this one must not linger while it runs.
    backend.reset();
    const ElevationOutcome outcome = EnsureAdministrator(argc, argv);
    if (outcome.kind == ElevationOutcome::Kind::Refused) {
      std::fprintf(stderr, "%s\n", outcome.message.c_str());
    }
    return outcome.exitStatus;
  }
  SetBackend(std::move(backend));
  return std::nullopt;
}

}  // namespace platform::display::x11
