// The shell layer's own side of ShellExecuteA, which is not Win32: the request it builds, the
// step that starts it, and the seam through which tests watch requests instead of starting a
// browser. The layer and the tests include this header; the program does not, so that
// platform/mfc.h shows it the Win32 surface and nothing of the layer's inside.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/shell/shell.h"

namespace platform::shell {

// What ShellExecuteA asks to start: the opener's argument vector (argv[0] is the program, found
// through PATH when it has no slash) and the user it runs as.
struct OpenRequest {
  std::vector<std::string> argv;
  unsigned uid = 0;         // the user the opener runs as
  bool switchUser = false;  // true when that is not us: the opener drops to uid before it starts
};

// Starts a request as ShellExecuteA does: detached (the intermediate child is reaped at once, the
// opener is never waited for), with the user's groups, HOME, USER and LOGNAME when it switches
// user. Returns a ShellExecute result: above 32 once the program has started.
int LaunchDetached(const OpenRequest& request);

// Replaces the step that starts the opener, so that a test can observe each request without
// starting a browser. The launcher's result becomes ShellExecuteA's result. An empty function
// restores LaunchDetached.
using Launcher = std::function<int(const OpenRequest&)>;
void SetLauncherForTesting(Launcher launcher);

}  // namespace platform::shell
