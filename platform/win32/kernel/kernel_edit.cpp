// Guarded edits of a file that other programs read and append to while we change it: one edit at a
// time, a journal for every rewrite in place, and no replacement of content that changed since it
// was read.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_internal.h"

namespace platform::kernel {
namespace {

// How long an edit waits for other programs to close the file: 2000 pauses of 1 ms. A program
// that keeps the file open longer is not waited for.
constexpr int kLeaseTries = 2000;
constexpr long kLeasePauseNs = 1'000'000;

void Pause() {
  timespec pause{0, kLeasePauseNs};
  nanosleep(&pause, nullptr);
}

// The names beside the file: the new content while it is written, and the journal of a rewrite in
// place. Only an edit that holds the folder's lock uses them, so fixed names are safe, and a
// killed edit leaves at most these two, which the next edit clears.
std::string NewContentName(const std::string& name) { return "." + name + ".cb-new"; }
std::string JournalName(const std::string& name) { return "." + name + ".cb-journal"; }

// A journal begins with the identity of the file it belongs to. The folder may be shared by
// files that are different in other mount namespaces (a bind-mounted /etc/hosts in a container
// or a test whose /etc is the machine's), and a journal must only ever complete its own file.
constexpr off_t kJournalHeader = 64;

Result WriteJournalHeader(int journal, const struct stat& file) {
  char header[kJournalHeader + 1];
  std::memset(header, ' ', sizeof header);
  const int length = std::snprintf(header, sizeof header, "cb-journal %llu %llu",
                                   static_cast<unsigned long long>(file.st_dev),
                                   static_cast<unsigned long long>(file.st_ino));
  header[length] = ' ';
  header[kJournalHeader - 1] = '\n';
  return pwrite(journal, header, kJournalHeader, 0) == kJournalHeader ? ERROR_SUCCESS
                                                                      : LastErrno(ERROR_WRITE_FAULT);
}

bool JournalBelongsTo(int journal, const struct stat& file) {
  char header[kJournalHeader + 1] = {};
  if (pread(journal, header, kJournalHeader, 0) != kJournalHeader) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  return std::sscanf(header, "cb-journal %llu %llu", &device, &inode) == 2 && device == file.st_dev &&
         inode == file.st_ino;
}

// A lease on an open file (fcntl F_SETLEASE). A read lease can only be had while no process has
// the file open for writing; a write lease only while no other open file refers to it, and while
// it is held, every other process that opens the file waits until it is released. The kernel
// tells the holder when someone waits; that signal is aimed at nobody, so that a program that
// does not handle SIGIO is not ended by it.
class Lease {
 public:
  Lease(int fd, int type) : m_fd(fd) {
    fcntl(fd, F_SETSIG, SIGURG);  // ignored by default, should a break come before F_SETOWN
    for (int i = 0; i < kLeaseTries; ++i) {
      if (fcntl(fd, F_SETLEASE, type) == 0) {
        fcntl(fd, F_SETOWN, 0);
        m_held = true;
        return;
      }
      // Another reason than an open file (a file system without leases): nothing to wait for.
      if (errno != EAGAIN) return;
      Pause();
    }
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() {
    if (m_held) fcntl(m_fd, F_SETLEASE, F_UNLCK);
  }

 private:
  int m_fd;
  bool m_held = false;
};

// Waits until no process has the file open for writing.
void WaitForWriters(int readOnlyFd) { Lease probe(readOnlyFd, F_RDLCK); }

bool SameContent(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct FileEdit {
  std::string path;  // symbolic links followed
  std::string name;  // its last part
  UniqueFd folder;   // holds the lock for the whole edit
  UniqueFd noted;    // the file as the edit found it, read-only; not valid when it was missing
  struct stat st {};
};

// A name beside the file that goes again unless the edit keeps it.
class NameGuard {
 public:
  NameGuard(int folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
  ~NameGuard() {
    if (!m_name.empty()) unlinkat(m_folder, m_name.c_str(), 0);
  }
  void keep() { m_name.clear(); }

 private:
  int m_folder;
  std::string m_name;
};

Result Note(FileEdit& edit) {
  // Non-blocking, should a FIFO have taken the file's place meanwhile.
  edit.noted =
      UniqueFd(openat(edit.folder.get(), edit.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!edit.noted.valid()) return errno == ENOENT ? ERROR_SUCCESS : LastErrno(ERROR_ACCESS_DENIED);
  if (fstat(edit.noted.get(), &edit.st) != 0) return LastErrno(ERROR_READ_FAULT);
  return S_ISREG(edit.st.st_mode) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// True when the name leads to another file than the one noted, or the noted file changed.
bool Changed(const FileEdit& edit) {
  struct stat now {};
  if (fstatat(edit.folder.get(), edit.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return !edit.noted.valid() || !SameContent(now, edit.st);
}

// Reserves the room the new content needs before anything of the old is overwritten, so that a
// full disk stops a rewrite before it starts.
Result Reserve(int file, off_t size) {
  if (fallocate(file, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || errno == EOPNOTSUPP) return ERROR_SUCCESS;
  return LastErrno(ERROR_WRITE_FAULT);
}

// Rewrites `file` through its own inode from the content of a journal, holding a write lease
// meanwhile so that no other program opens it half-written.
Result Rewrite(int journal, int file) {
  Lease lease(file, F_WRLCK);
  if (const Result r = CopyContent(journal, file, kJournalHeader); r != ERROR_SUCCESS) return r;
  return fsync(file) == 0 ? ERROR_SUCCESS : LastErrno(ERROR_WRITE_FAULT);
}

// Finishes what a killed edit left: a new content not yet in place is dropped (the file is still
// whole); a journal means the file may be half rewritten, and the journal's content is written
// into it again. A journal of another file, or of a file deleted since, has nothing to complete
// here and goes.
Result Recover(const FileEdit& edit) {
  const int folder = edit.folder.get();
  unlinkat(folder, NewContentName(edit.name).c_str(), 0);
  const std::string journalName = JournalName(edit.name);
  UniqueFd journal(openat(folder, journalName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!journal.valid()) return errno == ENOENT ? ERROR_SUCCESS : LastErrno(ERROR_ACCESS_DENIED);
  UniqueFd file(openat(folder, edit.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid() && errno != ENOENT) return LastErrno(ERROR_ACCESS_DENIED);
  struct stat st {};
  if (file.valid() && fstat(file.get(), &st) == 0 && JournalBelongsTo(journal.get(), st)) {
    if (const Result r = Rewrite(journal.get(), file.get()); r != ERROR_SUCCESS) return r;
  }
  file.reset();
  if (unlinkat(folder, journalName.c_str(), 0) != 0) return LastErrno(ERROR_ACCESS_DENIED);
  SyncFolder(folder);
  return ERROR_SUCCESS;
}

Result WriteAllAppending(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastErrno(ERROR_WRITE_FAULT);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return ERROR_SUCCESS;
}

// Appends to the end of `file` what `from` holds from `offset` on.
Result AppendFrom(int from, off_t offset, int file) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastErrno(ERROR_READ_FAULT);
    if (got == 0) return ERROR_SUCCESS;
    if (const Result r = WriteAllAppending(file, buffer.data(), static_cast<std::size_t>(got));
        r != ERROR_SUCCESS) {
      return r;
    }
    offset += got;
  }
}

// The new file takes the place of the old one by a rename. A program that opened the old file
// before the rename may still append to it: once no process has it open for writing, whatever it
// gained since it was read is appended to the new file, and the caller reads again. No value when
// the system refuses the rename where a rewrite in place can do without it.
std::optional<Result> ReplaceByRename(FileEdit& edit, NameGuard& fresh, const std::string& freshName) {
  const int folder = edit.folder.get();
  if (Changed(edit)) return ERROR_RETRY;
  if (renameat(folder, freshName.c_str(), folder, edit.name.c_str()) != 0) {
    if (errno == EBUSY || errno == EXDEV) return std::nullopt;
    return LastErrno(ERROR_ACCESS_DENIED);
  }
  fresh.keep();
  SyncFolder(folder);

  WaitForWriters(edit.noted.get());
  struct stat old {};
  if (fstat(edit.noted.get(), &old) != 0) return LastErrno(ERROR_READ_FAULT);
  if (old.st_size <= edit.st.st_size) return ERROR_SUCCESS;
  UniqueFd file(openat(folder, edit.name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return LastErrno(ERROR_ACCESS_DENIED);
  if (const Result r = AppendFrom(edit.noted.get(), edit.st.st_size, file.get()); r != ERROR_SUCCESS)
    return r;
  return fsync(file.get()) == 0 ? ERROR_RETRY : LastErrno(ERROR_WRITE_FAULT);
}

// The file is rewritten through its own inode, which keeps everything but its content. The new
// content becomes the journal first: a kill part-way leaves the journal, and the next edit
// completes the rewrite from it before anything reads the file.
Result ReplaceInPlace(FileEdit& edit, int freshFd, NameGuard& fresh, const std::string& freshName) {
  const int folder = edit.folder.get();
  UniqueFd file(openat(folder, edit.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return LastErrno(ERROR_ACCESS_DENIED);
  struct stat now {};
  if (fstat(file.get(), &now) != 0) return LastErrno(ERROR_READ_FAULT);
  if (!SameContent(now, edit.st)) return ERROR_RETRY;
  struct stat freshStat {};
  if (fstat(freshFd, &freshStat) != 0) return LastErrno(ERROR_READ_FAULT);

  // Our own reader would keep the write lease away; while the lease is held, no other program can
  // open the file, so nothing it appends can fall between the check and the rewrite.
  edit.noted.reset();
  Lease lease(file.get(), F_WRLCK);
  if (fstat(file.get(), &now) != 0) return LastErrno(ERROR_READ_FAULT);
  if (!SameContent(now, edit.st)) return ERROR_RETRY;
  if (const Result r = Reserve(file.get(), freshStat.st_size - kJournalHeader); r != ERROR_SUCCESS) return r;

  const std::string journalName = JournalName(edit.name);
  if (renameat(folder, freshName.c_str(), folder, journalName.c_str()) != 0)
    return LastErrno(ERROR_WRITE_FAULT);
  fresh.keep();
  SyncFolder(folder);
  if (const Result r = CopyContent(freshFd, file.get(), kJournalHeader); r != ERROR_SUCCESS) return r;
  if (fsync(file.get()) != 0) return LastErrno(ERROR_WRITE_FAULT);
  if (unlinkat(folder, journalName.c_str(), 0) != 0) return LastErrno(ERROR_ACCESS_DENIED);
  SyncFolder(folder);
  return ERROR_SUCCESS;
}

// Gives the new file what a rename would otherwise lose; false where that cannot be done.
bool TakeOverIdentity(const FileEdit& edit, int fresh) {
  if ((edit.st.st_uid != geteuid() || edit.st.st_gid != getegid()) &&
      fchown(fresh, edit.st.st_uid, edit.st.st_gid) != 0) {
    return false;
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  return fchmod(fresh, edit.st.st_mode & 07777) == 0 && CopyExtendedAttributes(edit.noted.get(), fresh);
}

Result Replace(FileEdit& edit, FILE* content) {
  if (fflush(content) != 0) return LastErrno(ERROR_WRITE_FAULT);
  if (!edit.noted.valid()) {
    struct stat now {};
    return fstatat(edit.folder.get(), edit.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
               ? ERROR_RETRY
               : ERROR_FILE_NOT_FOUND;
  }
  // Windows refuses to overwrite a read-only file; here that is a file without write bits.
  if (IsReadOnly(edit.st)) return ERROR_ACCESS_DENIED;
  if (Changed(edit)) return ERROR_RETRY;

  const int folder = edit.folder.get();
  const std::string freshName = NewContentName(edit.name);
  UniqueFd fresh(openat(folder, freshName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fresh.valid()) return LastErrno(ERROR_ACCESS_DENIED);
  NameGuard guard(folder, freshName);
  // A mount point (a bind-mounted /etc/hosts) cannot be renamed over, and a rename would leave the
  // other names of a file with hard links on the old content.
  if (!IsMountPoint(edit.path) && edit.st.st_nlink == 1) {
    if (const Result r = CopyContent(fileno(content), fresh.get()); r != ERROR_SUCCESS) return r;
    if (TakeOverIdentity(edit, fresh.get())) {
      if (fsync(fresh.get()) != 0) return LastErrno(ERROR_WRITE_FAULT);
      if (const std::optional<Result> r = ReplaceByRename(edit, guard, freshName)) return *r;
    }
  }
  // In place: the new content becomes the journal, after the identity of the file.
  if (const Result r = WriteJournalHeader(fresh.get(), edit.st); r != ERROR_SUCCESS) return r;
  if (const Result r = CopyContent(fileno(content), fresh.get(), 0, kJournalHeader); r != ERROR_SUCCESS)
    return r;
  if (fsync(fresh.get()) != 0) return LastErrno(ERROR_WRITE_FAULT);
  return ReplaceInPlace(edit, fresh.get(), guard, freshName);
}

// A file system that writes late (NFS, FUSE, a quota) may report a failed write only when a
// descriptor of the file is closed. Closing a duplicate runs that same flush while the caller
// keeps the file open, and with it the lease, so that a failure can still be undone.
Result FlushByClosing(int file) {
  const int copy = fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return LastErrno(ERROR_WRITE_FAULT);
  return close(copy) == 0 ? ERROR_SUCCESS : LastErrno(ERROR_WRITE_FAULT);
}

Result AppendAllOrNothing(int file, const char* data, std::size_t size) {
  // While the lease is held no other program appends, so the length noted is where ours begins.
  Lease lease(file, F_WRLCK);
  struct stat before {};
  if (fstat(file, &before) != 0) return LastErrno(ERROR_READ_FAULT);
  if (!S_ISREG(before.st_mode)) return ERROR_ACCESS_DENIED;

  Result result = WriteAllAppending(file, data, size);
  if (result == ERROR_SUCCESS && fsync(file) != 0) result = LastErrno(ERROR_WRITE_FAULT);
  if (result == ERROR_SUCCESS) result = FlushByClosing(file);
  if (result != ERROR_SUCCESS && ftruncate(file, before.st_size) == 0) fsync(file);
  return result;
}

Result Append(FileEdit& edit, const char* data, std::size_t size) {
  edit.noted.reset();  // it would keep the write lease away
  UniqueFd file(openat(edit.folder.get(), edit.name.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return LastErrno(ERROR_ACCESS_DENIED);
  if (const Result r = AppendAllOrNothing(file.get(), data, size); r != ERROR_SUCCESS) return r;
  // Everything was flushed above; a failure of the last close is reported all the same, although
  // with the lease gone the append can no longer be taken back.
  if (file.close() != 0) return LastErrno(ERROR_WRITE_FAULT);
  return Note(edit);
}

Result Begin(const char* path, std::unique_ptr<FileEdit>& edit) {
  Target target;
  if (const Result r = ResolveTarget(path, target); r != ERROR_SUCCESS) return r;
  if (target.exists && !S_ISREG(target.st.st_mode)) return ERROR_ACCESS_DENIED;
  edit = std::make_unique<FileEdit>();
  edit->path = target.path;
  edit->name = NameOf(target.path);
  edit->folder = UniqueFd(open(FolderOf(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!edit->folder.valid()) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : LastErrno(ERROR_ACCESS_DENIED);
  // The lock is on the folder: it outlives the renames that replace the file, and needs no file
  // of its own that would stay behind.
  while (flock(edit->folder.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return LastErrno(ERROR_ACCESS_DENIED);
  }
  if (const Result r = Recover(*edit); r != ERROR_SUCCESS) return r;
  return Note(*edit);
}

FileEdit* EditOf(HANDLE hEdit) { return static_cast<FileEdit*>(hEdit); }

BOOL Finish(Result result) {
  if (result == ERROR_SUCCESS) return TRUE;
  SetLastError(result);
  return FALSE;
}

}  // namespace
}  // namespace platform::kernel

using platform::kernel::EditOf;
using platform::kernel::Finish;

HANDLE BeginFileEdit(LPCSTR lpFileName) {
  if (lpFileName == nullptr || *lpFileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<platform::kernel::FileEdit> edit;
  if (const DWORD result = platform::kernel::Begin(lpFileName, edit); result != ERROR_SUCCESS) {
    SetLastError(result);
    return nullptr;
  }
  // The handle owns the edit until EndFileEdit takes it back.
  return edit.release();
}

BOOL AppendFileEdit(HANDLE hEdit, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite) {
  if (hEdit == nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0))
    return Finish(ERROR_INVALID_PARAMETER);
  return Finish(
      platform::kernel::Append(*EditOf(hEdit), static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite));
}

BOOL ReplaceFileEdit(HANDLE hEdit, FILE* pNewContent) {
  if (hEdit == nullptr || pNewContent == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  return Finish(platform::kernel::Replace(*EditOf(hEdit), pNewContent));
}

BOOL EndFileEdit(HANDLE hEdit) {
  if (hEdit == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  std::unique_ptr<platform::kernel::FileEdit> edit(EditOf(hEdit));
  return TRUE;
}
