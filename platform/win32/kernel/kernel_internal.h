// Pieces shared by the kernel files of the layer; not part of the program's surface.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/win32/windef.h"

namespace platform::kernel {

// Owns one file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  // close() reports errors of delayed writes (NFS, quotas), which a plain reset would drop.
  int close() { return ::close(release()); }

 private:
  int m_fd = -1;
};

// Translates an errno value into the system error code Windows gives for the same failure;
// `otherwise` covers the values that have no closer match (a read or a write fault).
DWORD ErrorFromErrno(int error, DWORD otherwise);

// The folder for temporary files, ending with a separator (what GetTempPathA reports).
std::string TempFolder();

}  // namespace platform::kernel
