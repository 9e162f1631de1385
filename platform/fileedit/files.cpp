#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/fileedit/fileedit.h"
#include "platform/fileedit/fileedit_internal.h"

namespace fileedit {
namespace {

constexpr int kMaxLinkHops = 40;  // as the Linux kernel allows when it resolves a path
constexpr std::size_t kCopyChunk = 1 << 17;

int WriteAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return 0;
}

// Copies inside the kernel where the file systems allow it; no value when they do not, before
// anything was written. `offset` counts what was copied.
std::optional<int> CopyInKernel(int from, off_t fromStart, int to, off_t toStart, off_t& offset) {
  for (;;) {
    off_t in = fromStart + offset;
    off_t out = toStart + offset;
    const ssize_t copied = copy_file_range(from, &in, to, &out, kCopyChunk * 64, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      if (offset == 0 && (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)) {
        return std::nullopt;
      }
      return errno;
    }
    if (copied == 0) return 0;
    offset += copied;
  }
}

}  // namespace

std::string Failure::Describe() const {
  return path + ": " + operation + ": " + (error != 0 ? std::strerror(error) : "failed");
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ResolveTarget(const std::string& name, Target& target) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target = Target{path, false, {}};
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = Target{path, true, st};
      return 0;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
  }
  return ELOOP;
}

bool IsMountPoint(const std::string& path) {
  struct statx info {};
  return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

int OverwriteContent(int from, int to, off_t fromStart, off_t toStart, off_t& copied, bool* readFailed) {
  if (readFailed != nullptr) *readFailed = false;
  copied = 0;
  if (const std::optional<int> error = CopyInKernel(from, fromStart, to, toStart, copied)) return *error;
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), fromStart + copied);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (readFailed != nullptr) *readFailed = true;
      return errno;
    }
    if (got == 0) return 0;
    if (const int error = WriteAll(to, buffer.data(), static_cast<std::size_t>(got), toStart + copied)) {
      return error;
    }
    copied += got;
  }
}

int CopyContent(int from, int to, off_t fromStart, off_t toStart, bool* readFailed) {
  off_t copied = 0;
  if (const int error = OverwriteContent(from, to, fromStart, toStart, copied, readFailed)) return error;
  return ftruncate(to, toStart + copied) == 0 ? 0 : errno;
}

int MoveTailDown(int file, off_t from, off_t to) {
  if (to == from) return 0;
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = pread(file, buffer.data(), buffer.size(), from);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // The end was read just now, and the cut follows at once: only what is appended between these
    // two calls is cut away with the room the tail left.
    if (got == 0) return ftruncate(file, to) == 0 ? 0 : errno;
    if (const int error = WriteAll(file, buffer.data(), static_cast<std::size_t>(got), to)) return error;
    from += got;
    to += got;
  }
}

bool CopyExtendedAttributes(int from, int to) {
  ssize_t size = flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without them has none to lose
  std::vector<char> names(static_cast<std::size_t>(size));
  size = flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    const ssize_t length = fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    if (fgetxattr(from, name, value.data(), value.size()) != length ||
        fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
      return false;
    }
  }
  return true;
}

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp/";
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace fileedit
