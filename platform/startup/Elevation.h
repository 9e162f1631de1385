// Administrator rights from the application manifest. On Windows a manifest that requests
// "requireAdministrator" makes the system ask the user before the program starts, and a refusal
// means the program never runs. Here administrator means root: a program started by a normal
// user runs itself again through pkexec (polkit asks the user), and when that is refused or cannot
// be asked, it does not start.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::startup {

struct ElevationOutcome {
  enum class Kind {
    NotNeeded,   // go on in this process
    Relaunched,  // the elevated copy ran and ended: exit with exitStatus
    Refused,     // no elevated copy ran: message says why; exit with exitStatus (non-zero)
  };
  Kind kind = Kind::NotNeeded;
  int exitStatus = 0;
  std::string message;  // for Refused: why, in sentences, without the program's name
};

// For a program whose manifest requires administrator rights: unless the process is root already,
// runs the program again through pkexec and waits for it. pkexec is asked to run the program
// itself, so that its prompt names the program (and, where an installed polkit action names this
// program in its exec.path annotation, the action's own message and icon). pkexec clears the
// environment: the copy takes DISPLAY, XAUTHORITY and whatever else it needs from this process
// (TakeDisplayFromParent, TakeCarriedFromParent), never from its command line, which any user can
// read. `argv` is the program's own.
ElevationOutcome EnsureAdministrator(int argc, char** argv);

// The same for a program run from a terminal with `args` (its arguments, without the program):
// unless the process is root already, runs the program again with them through pkexec and waits
// for it, where there is a terminal to ask on (pkexec asks through the desktop's agent, or with
// its own text prompt on the terminal). Without a terminal it does not ask: a script or a
// configuration run that nobody watches fails at once instead of waiting for a password. Refused
// carries the reason alone (message: one sentence, without its full stop), for the program to say
// what to do instead.
ElevationOutcome RunAsAdministratorFromTerminal(const std::vector<std::string>& args);

// In the copy that pkexec started (PKEXEC_UID set): takes those of `names` that it lacks from
// the environment of the process that asked for it, its parent. Only a parent that runs this same
// program as the user named by PKEXEC_UID is believed. `accept`, when given, must also accept a
// value for it to be taken.
void TakeCarriedFromParent(
    const std::vector<std::string>& names,
    const std::function<bool(const std::string& name, const std::string& value)>& accept = {});

// In the copy that pkexec started: the X display of the copy that asked, DISPLAY and XAUTHORITY,
// where pkexec did not keep them (it keeps them only for an installed action that allows it). An
// authority file that the parent does not name is its default one, ~/.Xauthority of the parent's
// HOME, which root's environment would not point at.
void TakeDisplayFromParent();

// The parent check and the reading behind TakeCarriedFromParent: the values of `names` in the
// environment `pid` started with, when that process runs this program as `uid`; none otherwise.
std::vector<std::pair<std::string, std::string>> CarriedFrom(int pid, unsigned uid,
                                                             const std::vector<std::string>& names);

}  // namespace platform::startup
