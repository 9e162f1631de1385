#include "blocking/BlockCommand.h"

#include <stdio.h>

#include "blocking/SystemHelpers.h"
#include "platform/win32/dnsapi/dnsapi.h"

namespace {

BOOL EditHostsFile(CHostsFileEditor& editor, BOOL bBlock) {
  if (!bBlock) return editor.RemoveDNSFromFile();
  // The outcome of the removal does not matter: a file without entries has nothing to remove.
  editor.RemoveDNSFromFile();
  return editor.AddDnsToFile();
}

}  // namespace

BOOL RunBlockCommand(CHostsFileEditor& editor, BOOL bBlock) {
  const BOOL bWasReadOnly = IsFileReadOnly(editor.m_szHostsFile);
  if (bWasReadOnly) SetFileReadOnly(editor.m_szHostsFile, FALSE);

  const BOOL bEdited = EditHostsFile(editor, bBlock);

  if (bWasReadOnly) SetFileReadOnly(editor.m_szHostsFile, TRUE);
  // A name-service cache would go on answering from the old file. If it cannot be asked, the edit
  // still stands, and the user is told the same, with the hint to restart the applications.
  if (bEdited) DnsFlushResolverCache();
  // The message box can only ask for admin permissions; a terminal or the journal gets the cause.
  if (!bEdited) fprintf(stderr, "Corvane Blocker: %s\n", editor.m_lastFailure.Describe().c_str());
  return bEdited;
}
