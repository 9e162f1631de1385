#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_internal.h"

namespace platform::kernel {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool HasReadOnlyAttribute(const struct stat& st) { return (st.st_mode & kWriteBits) == 0; }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace
}  // namespace platform::kernel

using platform::kernel::ErrorFromErrno;
using platform::kernel::Fail;
using platform::kernel::HasReadOnlyAttribute;

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  struct stat st {};
  if (lpFileName == nullptr || stat(lpFileName, &st) != 0) {
    SetLastError(lpFileName == nullptr ? ERROR_INVALID_PARAMETER
                                       : ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = HasReadOnlyAttribute(st) ? FILE_ATTRIBUTE_READONLY : 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Windows never reports 0 for a file: a plain file with no other attribute is "normal".
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  struct stat st {};
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (stat(lpFileName, &st) != 0) return Fail(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
  // The read-only attribute is not honoured on folders; nothing else maps to permissions.
  if (S_ISDIR(st.st_mode)) return TRUE;

  mode_t mode = st.st_mode & 07777;
  if ((dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    mode &= ~platform::kernel::kWriteBits;
  } else if (HasReadOnlyAttribute(st)) {
    mode |= S_IWUSR;
  }
  // Written even when unchanged, so that a caller without the right to change the file learns it.
  if (chmod(lpFileName, mode) != 0) return Fail(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
  return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  struct stat st {};
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (lstat(lpFileName, &st) != 0) return Fail(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (S_ISREG(st.st_mode) && HasReadOnlyAttribute(st)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(lpFileName) != 0) return Fail(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
  return TRUE;
}
