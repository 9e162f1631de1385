// The accessibility module: the part of the layer that needs GLib and ATK, built as a module of
// its own so that a start without an accessibility bus loads neither. The program's start-up
// (StartLoader.cpp) loads it and calls its one entry point; the module calls back into the layer's
// functions, which the program exports for it.
#pragma once

#include <string>

#include "platform/win32/resources/resources_internal.h"

namespace platform::accessibility {

// The entry point: starts the bridge and puts the program's windows on the bus, under the name
// `description` (VersionDescription(), or the executable's name when empty); with no bridge
// installed or no bus after all, it leaves everything as it was.
inline constexpr char kModuleEntry[] = "CbStartAccessibilityModule";
using ModuleEntry = void (*)(const char* description);

// The version block's description, as the Windows task list shows it; empty without one.
inline std::string VersionDescription() {
  if (auto version = rc::LoadVersionInfo()) return version->stringValue("FileDescription");
  return {};
}

}  // namespace platform::accessibility
