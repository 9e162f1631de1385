// The program's start-up on a Linux desktop, called by the entry point before the framework starts:
// it puts the windows on the X display named by DISPLAY and, when the manifest asks for
// administrator rights, runs the program as root (see Elevation.h); the elevated copy takes the
// user's proxy setting from the copy that asked. Tests that never call it keep the in-memory display.
#pragma once

#include <optional>

namespace platform::display::x11 {

// Returns nothing when this process goes on to run the program on the X display (installed as the
// window layer's backend). Otherwise the program must exit at once with the returned status, and
// whatever went wrong has been said on standard error: no X display (the message names DISPLAY),
// administrator rights refused, or the elevated copy already ran (its exit status).
// `requiresAdministrator`: the program's manifest asks for "requireAdministrator".
std::optional<int> StartOnDesktop(int argc, char** argv, bool requiresAdministrator);

}  // namespace platform::display::x11
