#include <cerrno>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_internal.h"

namespace platform::kernel {
namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}  // namespace

DWORD ErrorFromErrno(int error, DWORD otherwise) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return otherwise;
  }
}

}  // namespace platform::kernel

DWORD GetLastError() { return platform::kernel::t_lastError; }

void SetLastError(DWORD dwErrCode) { platform::kernel::t_lastError = dwErrCode; }
