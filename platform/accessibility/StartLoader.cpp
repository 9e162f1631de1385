// The layer's start-up side of accessibility: it decides whether an accessibility bus may be there
// and only then loads the module that puts the windows on it, so that a start without a bus costs
// no more than this check.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/accessibility/accessibility_internal.h"
#include "platform/accessibility/accessibility_module_internal.h"
#include "platform/display/display.h"

// Where the module lies, relative to the folder of the running executable: the installed layout
// (bin/ beside lib/), which build trees mirror.
#ifndef CB_ACCESSIBILITY_MODULE_PATH
#define CB_ACCESSIBILITY_MODULE_PATH "../lib/corvane-blocker/accessibility.so"
#endif

namespace platform::accessibility {

namespace {

// Whether an accessibility bus can be reached: the bridge finds it through an address in the
// environment, the session bus, or the address the bus's launcher puts on the desktop's root
// window, which is how a copy that pkexec started, with no session bus, finds it. Without any of
// them the bridge is not started at all.
bool busMayBeThere() {
  for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return !display::GetBackend().desktopProperty("AT_SPI_BUS").empty();
}

// The module beside the running executable, never one found through the library search path: a
// copy run as root must load only what lies with it.
std::string modulePath() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  const std::string_view exe(self, static_cast<std::size_t>(length));
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(exe.substr(0, slash + 1)) + CB_ACCESSIBILITY_MODULE_PATH;
}

}  // namespace

void StartAccessibility() {
  static bool started = false;
  if (started || !busMayBeThere()) return;
  started = true;
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::string_view(off) == "1") return;
  const std::string path = modulePath();
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) return;
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto entry = module ? reinterpret_cast<ModuleEntry>(::dlsym(module, kModuleEntry)) : nullptr;
  if (entry == nullptr) {
    // A module that is there and does not load is a broken install or build; say so, and go on
    // without it.
    std::fprintf(stderr, "%s: accessibility is off: %s\n", program_invocation_short_name, ::dlerror());
    return;
  }
  entry(VersionDescription().c_str());
}

}  // namespace platform::accessibility
