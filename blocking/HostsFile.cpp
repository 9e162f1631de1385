#include "blocking/HostsFile.h"

#include <stdio.h>

void GetHostsFilePath(char (&szDest)[512]) {
  szDest[0] = '\0';

  char szWindowsDir[256];
  UINT nLength = GetWindowsDirectoryA(szWindowsDir, sizeof(szWindowsDir));
  if (nLength == 0 || nLength >= sizeof(szWindowsDir)) return;

#ifdef _WIN32
  snprintf(szDest, sizeof(szDest), "%s\\%s", szWindowsDir, "system32\\drivers\\etc\\hosts");
#else
  // The system root is reported like a drive root, with its separator: "/".
  snprintf(szDest, sizeof(szDest), "%s%s", szWindowsDir, "etc/hosts");
#endif
}
