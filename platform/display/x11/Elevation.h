// Administrator rights from the application manifest. On Windows a manifest that requests
// "requireAdministrator" makes the system ask the user before the program starts, and a refusal
// means the program never runs. Here administrator means root: a program started by a normal
// user runs itself again through pkexec (polkit asks the user), and when that is refused or cannot
// be asked, it does not start.
#pragma once

#include <string>
#include <vector>

namespace platform::display::x11 {

struct ElevationOutcome {
  enum class Kind {
    NotNeeded,   // go on in this process
    Relaunched,  // the elevated copy ran and ended: exit with exitStatus
    Refused,     // no elevated copy ran: message says why; exit with exitStatus (non-zero)
  };
  Kind kind = Kind::NotNeeded;
  int exitStatus = 0;
  std::string message;
};

// For a program whose manifest requires administrator rights: unless the process is root already,
// runs the program again through pkexec and waits for it. The copy gets DISPLAY and XAUTHORITY
// (pkexec clears the environment), so that it reaches the same X display, and those of the
// variables named in `carried` that are set. `argv` is the program's own.
ElevationOutcome EnsureAdministrator(int argc, char** argv, const std::vector<std::string>& carried = {});

}  // namespace platform::display::x11
