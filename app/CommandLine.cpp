#include "app/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/ProductInfo.h"
#include "blocking/BlockCommand.h"
#include "blocking/HostsFile.h"

namespace {

const char VERSION_LINE[] = "Corvane Blocker " PRODUCT_VERSION_TEXT;

struct OPTION {
  LPCTSTR pszName;
  BOOL bTakesValue;
  CCommandLine::Command nCommand;  // cmdDialog for --hosts-file, which is no command of its own
};

const OPTION g_Options[] = {
    {"status", FALSE, CCommandLine::cmdStatus},   {"block", FALSE, CCommandLine::cmdBlock},
    {"unblock", FALSE, CCommandLine::cmdUnblock}, {"hosts-file", TRUE, CCommandLine::cmdDialog},
    {"help", FALSE, CCommandLine::cmdHelp},       {"version", FALSE, CCommandLine::cmdVersion},
};

// The option named by the text between "--" and "=" (or the end): an exact name, else the one
// name it is a prefix of. NULL when there is none, or when it is ambiguous (*pbAmbiguous TRUE).
const OPTION* FindOption(const CString& strName, BOOL* pbAmbiguous) {
  *pbAmbiguous = FALSE;
  const OPTION* pFound = nullptr;
  for (const OPTION& option : g_Options) {
    if (strName == option.pszName) return &option;
    if (!strName.IsEmpty() && strncmp(option.pszName, strName, strName.GetLength()) == 0) {
      if (pFound) *pbAmbiguous = TRUE;
      pFound = &option;
    }
  }
  return *pbAmbiguous ? nullptr : pFound;
}

// CheckDNSInFile answers "not blocked" for a file it cannot read, so the command line reads the
// file first to tell that apart: a status of a file it cannot see is an error, not "unblocked".
// FALSE with the system's reason when the file cannot be opened or read (a folder, for one).
BOOL CanReadFile(LPCTSTR lpszPath, CString& strReason) {
  FILE* pFile = fopen(lpszPath, "r");
  if (!pFile) {
    strReason = strerror(errno);
    return FALSE;
  }
  errno = 0;
  fgetc(pFile);
  const BOOL bRead = !ferror(pFile);
  if (!bRead) strReason = strerror(errno ? errno : EIO);
  fclose(pFile);
  return bRead;
}

}  // namespace

CCommandLine::CCommandLine()
    : m_nCommand(cmdDialog), m_strProgram("corvane-blocker"), m_strInvoked("corvane-blocker") {}

void CCommandLine::Refuse(LPCTSTR lpszFormat, LPCTSTR lpszArgument) {
  if (m_nCommand == cmdUsageError) return;  // the first error is the one reported
  m_nCommand = cmdUsageError;
  m_strError.Format(lpszFormat, lpszArgument);
}

void CCommandLine::SetCommand(Command nCommand, LPCTSTR lpszOption) {
  if (m_nCommand != cmdDialog && m_nCommand != nCommand) {
    Refuse("'--%s' cannot be given with another of --status, --block and --unblock", lpszOption);
    return;
  }
  m_nCommand = nCommand;
}

BOOL CCommandLine::SetHostsFile(LPCTSTR lpszPath) {
  if (*lpszPath == '\0') {
    Refuse("option '--%s' needs the path of a file", "hosts-file");
    return FALSE;
  }
  // Absolute, so that it names the same file in the copy that runs as administrator, which
  // starts in another folder.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(lpszPath, error);
  if (error) {
    Refuse("the path '%s' cannot be made absolute", lpszPath);
    return FALSE;
  }
  m_strHostsFile = absolute.string().c_str();
  if (m_strHostsFile.GetLength() >= 512) {
    Refuse("the path '%s' is too long", lpszPath);
    return FALSE;
  }
  return TRUE;
}

void CCommandLine::Parse(int argc, char* argv[]) {
  if (argc > 0 && argv[0] && argv[0][0] != '\0') {
    m_strInvoked = argv[0];
    m_strProgram = m_strInvoked.Mid(m_strInvoked.ReverseFind('/') + 1);
  }
  BOOL bHostsFileGiven = FALSE;
  BOOL bOptionsEnded = FALSE;
  for (int i = 1; i < argc && m_nCommand != cmdUsageError; ++i) {
    const CString strArg = argv[i];
    if (bOptionsEnded || strArg.GetLength() < 2 || strArg[0] != '-') {
      Refuse("unexpected argument '%s'", strArg);
      break;
    }
    if (strArg == "--") {
      bOptionsEnded = TRUE;
      continue;
    }
    if (strArg[1] != '-') {
      Refuse("invalid option -- '%s'", strArg.Mid(1, 1));
      break;
    }
    const int nEquals = strArg.Find('=');
    const CString strName = nEquals < 0 ? strArg.Mid(2) : strArg.Mid(2, nEquals - 2);
    BOOL bAmbiguous = FALSE;
    const OPTION* pOption = FindOption(strName, &bAmbiguous);
    if (!pOption) {
      Refuse(bAmbiguous ? "option '%s' is ambiguous" : "unrecognized option '%s'",
             nEquals < 0 ? strArg : strArg.Left(nEquals));
      break;
    }
    if (!pOption->bTakesValue) {
      if (nEquals >= 0) {
        Refuse("option '--%s' doesn't allow an argument", pOption->pszName);
        break;
      }
      if (pOption->nCommand == cmdHelp || pOption->nCommand == cmdVersion) {
        m_nCommand = pOption->nCommand;
        return;
      }
      SetCommand(pOption->nCommand, pOption->pszName);
      continue;
    }
    CString strValue;
    if (nEquals >= 0) {
      strValue = strArg.Mid(nEquals + 1);
    } else if (i + 1 < argc) {
      strValue = argv[++i];
    } else {
      Refuse("option '--%s' requires an argument", pOption->pszName);
      break;
    }
    bHostsFileGiven = SetHostsFile(strValue);
  }
  // The dialog always works on the system's hosts file.
  if (bHostsFileGiven && m_nCommand == cmdDialog) {
    Refuse("option '--%s' works only with --status, --block or --unblock", "hosts-file");
  }
}

void CCommandLine::GetHostsFile(char (&szPath)[512]) const {
  if (m_strHostsFile.IsEmpty()) {
    GetHostsFilePath(szPath);
  } else {
    snprintf(szPath, sizeof(szPath), "%s", m_strHostsFile.GetString());
  }
}

void CCommandLine::PrintUsage(FILE* pStream) const {
  char szHostsFile[512];
  GetHostsFilePath(szHostsFile);
  fprintf(pStream,
          "Usage: %s [--status | --block | --unblock] [--hosts-file=PATH]\n"
          "Block or unblock the Corvane social network on this computer through the hosts file\n"
          "(%s). Without options, open the Corvane Blocker window.\n"
          "\n"
          "  --status           print \"blocked\" or \"unblocked\"\n"
          "  --block            block Corvane (needs administrator rights)\n"
          "  --unblock          unblock Corvane (needs administrator rights)\n"
          "  --hosts-file=PATH  work on the hosts file PATH instead\n"
          "  --help             print this help and exit\n"
          "  --version          print the version and exit\n"
          "\n"
          "Exit status: 0 blocked, or the command succeeded; 1 unblocked, or the command\n"
          "failed; 2 the command line is wrong, or the hosts file cannot be read.\n"
          "Run as a normal user, --block and --unblock ask for an administrator's password\n"
          "when there is a terminal, and fail at once when there is none: use sudo there.\n",
          m_strProgram.GetString(), szHostsFile);
}

int CCommandLine::Run() {
  switch (m_nCommand) {
    case cmdHelp:
      PrintUsage(stdout);
      return exitBlockedOrDone;
    case cmdVersion:
      printf("%s\n", VERSION_LINE);
      return exitBlockedOrDone;
    case cmdStatus:
      return ShowStatus();
    case cmdBlock:
    case cmdUnblock:
      return IsUserAnAdmin() ? RunBlock(m_nCommand == cmdBlock)
                             : RunBlockAsAdministrator(m_nCommand == cmdBlock);
    case cmdDialog:
    case cmdUsageError:
      break;
  }
  fprintf(stderr, "%s: %s\n", m_strProgram.GetString(), m_strError.GetString());
  PrintUsage(stderr);
  return exitUsageOrUnreadable;
}

int CCommandLine::ShowStatus() {
  CHostsFileEditor editor;
  GetHostsFile(editor.m_szHostsFile);
  CString strReason;
  if (!CanReadFile(editor.m_szHostsFile, strReason)) {
    fprintf(stderr, "%s: cannot read the hosts file %s: %s\n", m_strProgram.GetString(), editor.m_szHostsFile,
            strReason.GetString());
    return exitUsageOrUnreadable;
  }
  const BOOL bBlocked = editor.CheckDNSInFile();
  printf("%s\n", bBlocked ? "blocked" : "unblocked");
  return bBlocked ? exitBlockedOrDone : exitUnblockedOrFailed;
}

int CCommandLine::RunBlock(BOOL bBlock) {
  CHostsFileEditor editor;
  GetHostsFile(editor.m_szHostsFile);
  if (!RunBlockCommand(editor, bBlock)) {
    fprintf(stderr, "%s\n", bBlock ? BLOCK_FAILED : UNBLOCK_FAILED);
    return exitUnblockedOrFailed;
  }
  printf("%s\n%s\n", bBlock ? BLOCK_SUCCEEDED : UNBLOCK_SUCCEEDED, RESTART_HINT);
  return exitBlockedOrDone;
}

// A normal user's edit: the same command again, run as administrator, or a clear refusal that
// says how to run it instead.
int CCommandLine::RunBlockAsAdministrator(BOOL bBlock) {
  LPCTSTR args[3] = {bBlock ? "--block" : "--unblock", "--hosts-file", m_strHostsFile};
  const int nArgs = m_strHostsFile.IsEmpty() ? 1 : 3;
  int nExitCode = exitUnblockedOrFailed;
  CString strReason;
  if (AfxRunAsAdministrator(nArgs, args, nExitCode, strReason)) return nExitCode;

  char szHostsFile[512];
  GetHostsFile(szHostsFile);
  CString strCommand = m_strInvoked;
  for (int i = 0; i < nArgs; ++i) strCommand += CString(" ") + args[i];
  fprintf(stderr,
          "%s: %s changes %s and needs administrator (root) rights. %s.\n"
          "Run it as root instead, for example: sudo %s\n",
          m_strProgram.GetString(), args[0], szHostsFile, strReason.GetString(), strCommand.GetString());
  return exitUnblockedOrFailed;
}
