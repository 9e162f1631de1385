// The display seam's way to the desktop: a backend on the desktop's own display (the X display
// named by DISPLAY), from the display system this build is made for (x11/). The process's
// start-up (platform/startup) opens it; everything else keeps the headless backend.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.h"

namespace platform::display {

// Null, with the reason in `error`, when the display cannot be reached.
std::unique_ptr<Backend> OpenDesktopBackend(std::string* error = nullptr);

}  // namespace platform::display
