// Administrator rights from the application manifest. On Windows a manifest that requests
// "requireAdministrator" makes the system ask the user before the program starts, and a refusal
// means the program never runs. Here administrator means root: a program started by a normal
// user runs itself again through pkexec (polkit asks the user), and when that is refused or cannot
// be asked, it does not start.
#pragma once

#include <string>
#include <utility>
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
// runs the program again through pkexec and waits for it. pkexec clears the environment: the copy
// gets DISPLAY and XAUTHORITY, so that it reaches the same X display, and takes whatever else it
// needs from this process (TakeCarriedFromParent), never from its command line, which any user
// can read. `argv` is the program's own.
//
// Where an installed polkit action names this program (its exec.path annotation), pkexec is asked
// to run the program itself, so that the desktop's prompt names it and shows its icon; the
// action's allow_gui keeps DISPLAY and XAUTHORITY. Elsewhere (a build tree) the copy is started
// through env(1) with those two.
ElevationOutcome EnsureAdministrator(int argc, char** argv);

// In the copy that pkexec started (PKEXEC_UID set): takes those of `names` that it lacks from
// the environment of the process that asked for it, its parent. Only a parent that runs this same
// program as the user named by PKEXEC_UID is believed.
void TakeCarriedFromParent(const std::vector<std::string>& names);

// The parent check and the reading behind TakeCarriedFromParent: the values of `names` in the
// environment `pid` started with, when that process runs this program as `uid`; none otherwise.
std::vector<std::pair<std::string, std::string>> CarriedFrom(int pid, unsigned uid,
                                                             const std::vector<std::string>& names);

// For tests only: where installed polkit actions are looked for (default
// /usr/share/polkit-1/actions); nullptr restores the default.
void SetPolkitActionsFolderForTesting(const char* folder);

}  // namespace platform::display::x11
