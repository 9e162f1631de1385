#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_internal.h"

namespace platform::kernel {
namespace {

constexpr int kMaxLinkHops = 40;  // as the Linux kernel allows when it resolves a path
constexpr std::size_t kCopyChunk = 1 << 17;

}  // namespace

Result LastErrno(DWORD otherwise) { return ErrorFromErrno(errno, otherwise); }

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

Result ResolveTarget(const std::string& name, Target& target) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return LastErrno(ERROR_ACCESS_DENIED);
      target = Target{path, false, {}};
      return ERROR_SUCCESS;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = Target{path, true, st};
      return ERROR_SUCCESS;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return LastErrno(ERROR_ACCESS_DENIED);
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
  }
  return ERROR_PATH_NOT_FOUND;
}

namespace {

Result WriteAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastErrno(ERROR_WRITE_FAULT);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return ERROR_SUCCESS;
}

// Copies inside the kernel where the file systems allow it; nullopt when they do not, before
// anything was written. `offset` counts what was copied.
std::optional<Result> CopyInKernel(int from, off_t fromStart, int to, off_t toStart, off_t& offset) {
  for (;;) {
    off_t in = fromStart + offset;
    off_t out = toStart + offset;
    const ssize_t copied = copy_file_range(from, &in, to, &out, kCopyChunk * 64, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      if (offset == 0 && (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)) {
        return std::nullopt;
      }
      return LastErrno(ERROR_WRITE_FAULT);
    }
    if (copied == 0) return ERROR_SUCCESS;
    offset += copied;
  }
}

}  // namespace

Result CopyContent(int from, int to, off_t fromStart, off_t toStart) {
  off_t offset = 0;
  if (const std::optional<Result> r = CopyInKernel(from, fromStart, to, toStart, offset)) {
    if (*r != ERROR_SUCCESS) return *r;
    return ftruncate(to, toStart + offset) == 0 ? ERROR_SUCCESS : LastErrno(ERROR_WRITE_FAULT);
  }
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), fromStart + offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastErrno(ERROR_READ_FAULT);
    }
    if (got == 0) break;
    if (const Result r = WriteAll(to, buffer.data(), static_cast<std::size_t>(got), toStart + offset);
        r != ERROR_SUCCESS) {
      return r;
    }
    offset += got;
  }
  if (ftruncate(to, toStart + offset) != 0) return LastErrno(ERROR_WRITE_FAULT);
  return ERROR_SUCCESS;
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

namespace {

// A new file beside the target that becomes the target by a rename; removed again unless it does.
class SiblingFile {
 public:
  explicit SiblingFile(const std::string& target)
      : m_path(FolderOf(target) + "/." + NameOf(target) + ".XXXXXX") {
    m_fd = UniqueFd(mkostemp(m_path.data(), O_CLOEXEC));
    if (!m_fd.valid()) {
      m_error = errno;
      m_path.clear();
    }
  }
  SiblingFile(const SiblingFile&) = delete;
  SiblingFile& operator=(const SiblingFile&) = delete;
  ~SiblingFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
  }

  bool valid() const { return m_fd.valid(); }
  int error() const { return m_error; }
  int fd() const { return m_fd.get(); }
  const std::string& path() const { return m_path; }
  int close() { return m_fd.close(); }
  void keep() { m_path.clear(); }

 private:
  std::string m_path;
  UniqueFd m_fd;
  int m_error = 0;
};

}  // namespace

bool IsMountPoint(const std::string& path) {
  struct statx info {};
  return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

void SyncFolder(int folder) { fsync(folder); }

namespace {

bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

void SyncFolderNamed(const std::string& folder) {
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) SyncFolder(dir.get());
}

// Writes the copy beside the target and renames it over the target, so that the target's name
// always leads to a whole file. std::nullopt when the system refuses a step that rewriting in
// place does without: a folder we may not write in, an owner we may not give the new file, a
// target that is a mount point of its own (a bind-mounted /etc/hosts gives EBUSY).
std::optional<Result> ReplaceByRename(int source, const struct stat& sourceStat, const Target& target,
                                      bool failIfExists) {
  SiblingFile sibling(target.path);
  if (!sibling.valid()) {
    if (IsRefusal(sibling.error())) return std::nullopt;
    return sibling.error() == ENOENT ? ERROR_PATH_NOT_FOUND
                                     : ErrorFromErrno(sibling.error(), ERROR_WRITE_FAULT);
  }
  if (const Result r = CopyContent(source, sibling.fd()); r != ERROR_SUCCESS) return r;

  const struct stat& keep = target.exists ? target.st : sourceStat;
  if (target.exists && (keep.st_uid != geteuid() || keep.st_gid != getegid()) &&
      fchown(sibling.fd(), keep.st_uid, keep.st_gid) != 0) {
    if (IsRefusal(errno)) return std::nullopt;
    return LastErrno(ERROR_ACCESS_DENIED);
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (fchmod(sibling.fd(), keep.st_mode & 07777) != 0) return LastErrno(ERROR_ACCESS_DENIED);
  // A new file gets the folder's default label and no user attributes: carry the target's over,
  // or rewrite the target in place where they cannot be carried.
  if (target.exists) {
    UniqueFd current(open(target.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!current.valid() || !CopyExtendedAttributes(current.get(), sibling.fd())) return std::nullopt;
  }
  if (fsync(sibling.fd()) != 0 || sibling.close() != 0) return LastErrno(ERROR_WRITE_FAULT);

  if (failIfExists) {
    // A hard link never replaces a name that appeared meanwhile.
    if (link(sibling.path().c_str(), target.path.c_str()) != 0) return LastErrno(ERROR_ACCESS_DENIED);
  } else if (rename(sibling.path().c_str(), target.path.c_str()) != 0) {
    if (errno == EBUSY || errno == EXDEV) return std::nullopt;
    return LastErrno(ERROR_ACCESS_DENIED);
  } else {
    sibling.keep();
  }
  SyncFolderNamed(FolderOf(target.path));
  return ERROR_SUCCESS;
}

// An unnamed file in the temporary folder, gone as soon as it is closed.
UniqueFd OpenScratchFile() {
  const std::string folder = TempFolder();
  UniqueFd fd(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  std::string name = folder + "cb_scratch.XXXXXX";
  fd = UniqueFd(mkostemp(name.data(), O_CLOEXEC));
  if (fd.valid()) unlink(name.c_str());
  return fd;
}

// Rewrites the target through its own inode, which keeps its mode, owner and mount. A reader may
// see the change happen, but a failure part-way puts the old content back.
Result ReplaceInPlace(int source, const Target& target) {
  UniqueFd destination(open(target.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!destination.valid()) return LastErrno(ERROR_ACCESS_DENIED);
  UniqueFd backup = OpenScratchFile();
  if (!backup.valid()) return LastErrno(ERROR_WRITE_FAULT);
  if (const Result r = CopyContent(destination.get(), backup.get()); r != ERROR_SUCCESS) return r;

  Result result = CopyContent(source, destination.get());
  if (result == ERROR_SUCCESS && fsync(destination.get()) != 0) result = LastErrno(ERROR_WRITE_FAULT);
  if (result != ERROR_SUCCESS) {
    CopyContent(backup.get(), destination.get());
    fsync(destination.get());
  }
  return result;
}

Result CopyOver(const char* sourceName, const char* targetName, bool failIfExists) {
  UniqueFd source(open(sourceName, O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return LastErrno(ERROR_ACCESS_DENIED);
  struct stat sourceStat {};
  if (fstat(source.get(), &sourceStat) != 0) return LastErrno(ERROR_READ_FAULT);
  if (!S_ISREG(sourceStat.st_mode)) return ERROR_ACCESS_DENIED;

  Target target;
  if (const Result r = ResolveTarget(targetName, target); r != ERROR_SUCCESS) return r;
  if (target.exists) {
    if (failIfExists) return ERROR_FILE_EXISTS;
    // Windows refuses to overwrite a read-only file; here that is a file without write bits.
    if (!S_ISREG(target.st.st_mode) || IsReadOnly(target.st)) return ERROR_ACCESS_DENIED;
  }

  // A mount point cannot be renamed over, and a rename would leave the other names of a file
  // with hard links on the old content: both are rewritten in place.
  if (target.exists && (IsMountPoint(target.path) || target.st.st_nlink > 1)) {
    return ReplaceInPlace(source.get(), target);
  }
  if (const std::optional<Result> r = ReplaceByRename(source.get(), sourceStat, target, failIfExists)) {
    return *r;
  }
  return target.exists ? ReplaceInPlace(source.get(), target) : ERROR_ACCESS_DENIED;
}

}  // namespace
}  // namespace platform::kernel

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD result = platform::kernel::CopyOver(lpExistingFileName, lpNewFileName, bFailIfExists != FALSE);
  if (result != ERROR_SUCCESS) {
    SetLastError(result);
    return FALSE;
  }
  return TRUE;
}
