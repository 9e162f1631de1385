#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_internal.h"
#include "platform/win32/kernel/kernel_testing.h"

namespace platform::kernel {
namespace {

std::mutex g_rootMutex;
std::string g_systemRoot = "/";

std::string WithTrailingSeparator(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The Win32 convention for functions that fill a caller's buffer: the length without the NUL when
// it fits, otherwise the size needed including the NUL, with the buffer left alone.
DWORD CopyOut(std::string_view text, DWORD size, LPSTR buffer) {
  if (buffer == nullptr || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return static_cast<DWORD>(text.size());
}

}  // namespace

void SetSystemRootForTesting(const char* root) {
  std::lock_guard lock(g_rootMutex);
  g_systemRoot = (root == nullptr || *root == '\0') ? "/" : WithTrailingSeparator(root);
}

}  // namespace platform::kernel

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::lock_guard lock(platform::kernel::g_rootMutex);
  return platform::kernel::CopyOut(platform::kernel::g_systemRoot, uSize, lpBuffer);
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  return platform::kernel::CopyOut(platform::kernel::TempFolder(), nBufferLength, lpBuffer);
}

FILE* OpenNewTempFile(LPCSTR lpszPath) {
  if (lpszPath == nullptr || *lpszPath == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = lpszPath;
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  platform::kernel::UniqueFd fd(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a fresh name, created exclusively (neither a file nor
    // a link placed under it is opened) and removed at once; we keep the descriptor.
    std::string name = path + ".XXXXXX";
    fd = platform::kernel::UniqueFd(mkostemp(name.data(), O_CLOEXEC));
    if (fd.valid()) unlink(name.c_str());
  }
  if (!fd.valid()) {
    SetLastError(platform::kernel::ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
    return nullptr;
  }
  FILE* stream = fdopen(fd.get(), "w+");
  if (stream == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  fd.release();
  return stream;
}
