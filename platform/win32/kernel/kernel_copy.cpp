#include <fcntl.h>

#include <cerrno>

#include "platform/fileedit/fileedit.h"
#include "platform/fileedit/fileedit_internal.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_internal.h"

// The replacement itself is the edit engine's, which the hosts file's edits use too.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  fileedit::UniqueFd source(open(lpExistingFileName, O_RDONLY | O_CLOEXEC));
  if (!source.valid()) {
    SetLastError(platform::kernel::ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
    return FALSE;
  }
  const fileedit::Result result = fileedit::ReplaceFile(source.get(), lpNewFileName, bFailIfExists != FALSE);
  if (!result.ok()) {
    SetLastError(platform::kernel::ErrorFromErrno(result.failure().error, ERROR_WRITE_FAULT));
    return FALSE;
  }
  return TRUE;
}
