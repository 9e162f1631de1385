#include "blocking/SystemHelpers.h"

namespace {

BOOL IsPlainFile(DWORD dwAttributes) {
  return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

BOOL IsFileReadOnly(LPCSTR lpszPath) {
  DWORD dwAttributes = GetFileAttributesA(lpszPath);
  if (!IsPlainFile(dwAttributes)) return FALSE;
  return (dwAttributes & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
}

BOOL SetFileReadOnly(LPCSTR lpszPath, BOOL bReadOnly) {
  DWORD dwAttributes = GetFileAttributesA(lpszPath);
  if (!IsPlainFile(dwAttributes)) return FALSE;

  if (bReadOnly)
    dwAttributes |= FILE_ATTRIBUTE_READONLY;
  else
    dwAttributes &= ~FILE_ATTRIBUTE_READONLY;
  // Written even when the attribute already has the wanted value.
  return SetFileAttributesA(lpszPath, dwAttributes) ? TRUE : FALSE;
}

HINSTANCE LaunchInternetExplorer() {
  // SW_SHOWMINIMIZED is only passed on; browsers decide for themselves how they show.
  return ShellExecuteA(NULL, "open", HELP_PAGE_URL, NULL, NULL, SW_SHOWMINIMIZED);
}
