// CCommandLine: the program's command line, for terminals, scripts and configuration runs:
// --status, --block and --unblock (optionally on another file with --hosts-file), --help and
// --version. It serves them with the dialog's own check and block command, and runs before
// anything of the desktop starts: no display, no window, no update check. Started without
// arguments the program is the dialog, as ever.
#pragma once

#include <cstdio>

#include "platform/mfc.h"

class CCommandLine {
 public:
  enum Command {
    cmdDialog,      // no arguments: the main dialog
    cmdStatus,      // --status
    cmdBlock,       // --block
    cmdUnblock,     // --unblock
    cmdHelp,        // --help
    cmdVersion,     // --version
    cmdUsageError,  // anything else; m_strError says what
  };

  // Exit statuses, as the manual page lists them.
  enum ExitStatus {
    exitBlockedOrDone = 0,
    exitUnblockedOrFailed = 1,
    exitUsageOrUnreadable = 2,
  };

  CCommandLine();

  // Reads the arguments as getopt_long reads long options: "--name value" or "--name=value", a
  // name may be shortened to any prefix that is not ambiguous, and "--" ends the options. The
  // first error found (an unknown or ambiguous option, a missing or unexpected value, a stray
  // argument, two commands at once, --hosts-file without a command) makes it cmdUsageError.
  // --help and --version take effect where they stand, as with other tools.
  void Parse(int argc, char* argv[]);

  // Serves the command (not cmdDialog) and returns the process's exit status.
  int Run();

  Command m_nCommand;
  CString m_strProgram;    // the program's name, for messages: argv[0] without its folder
  CString m_strInvoked;    // argv[0] as it was typed, for the command that a message suggests
  CString m_strHostsFile;  // from --hosts-file, made absolute; empty for the system's hosts file
  CString m_strError;      // for cmdUsageError

 private:
  void Refuse(LPCTSTR lpszFormat, LPCTSTR lpszArgument);
  void SetCommand(Command nCommand, LPCTSTR lpszOption);
  BOOL SetHostsFile(LPCTSTR lpszPath);
  void GetHostsFile(char (&szPath)[512]) const;
  void PrintUsage(FILE* pStream) const;

  int ShowStatus();
  int RunBlock(BOOL bBlock);
  int RunBlockAsAdministrator(BOOL bBlock);
};
