// File pieces the edit engine shares with the kernel part of the layer; not part of the program's
// surface.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace fileedit {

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

std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// The file that a change of `name` must change: symbolic links are followed to their final
// target, which may not exist yet. An errno value, 0 on success.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
};
int ResolveTarget(const std::string& name, Target& target);

// No write permission bit: what the read-only attribute stands for.
bool IsReadOnly(const struct stat& st);
bool IsMountPoint(const std::string& path);

// Makes `to`, from toStart on, hold exactly what `from` holds from fromStart on. An errno value,
// 0 on success; `readFailed` tells whether the read side failed.
int CopyContent(int from, int to, off_t fromStart = 0, off_t toStart = 0, bool* readFailed = nullptr);

// CopyContent without the cut: what `to` holds past the copied part stays. `copied` counts what
// was written.
int OverwriteContent(int from, int to, off_t fromStart, off_t toStart, off_t& copied,
                     bool* readFailed = nullptr);

// Moves what `file` holds from `from` on down to `to` (at most `from`) and cuts the file after it,
// reading on to the end as it grows: what another program appends while the tail moves comes
// along with it.
int MoveTailDown(int file, off_t from, off_t to);

// Gives `to` every extended attribute of `from` (user., security. such as an SELinux label,
// trusted., access control lists). False when one of them cannot be written.
bool CopyExtendedAttributes(int from, int to);

// The folder for temporary files, ending with a separator: $TMPDIR, else /tmp/.
std::string TempFolder();

}  // namespace fileedit
