// Blocks, unblocks or checks the system's hosts file the way the block command does; used by the
// resolver test inside a private mount namespace. Exit status 0 means TRUE.
#include <string.h>

#include "blocking/HostsFile.h"
#include "blocking/HostsFileEditor.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  CHostsFileEditor editor;
  GetHostsFilePath(editor.m_szHostsFile);
  if (strcmp(argv[1], "block") == 0) {
    editor.RemoveDNSFromFile();
    return editor.AddDnsToFile() ? 0 : 1;
  }
  if (strcmp(argv[1], "unblock") == 0) return editor.RemoveDNSFromFile() ? 0 : 1;
  if (strcmp(argv[1], "check") == 0) return editor.CheckDNSInFile() ? 0 : 1;
  return 2;
}
