// The guarded edit: one edit at a time under a lock only this program's user can take, a
// replacement that never puts stale content over another program's change, and a rewrite in
// place that keeps its journal and the old content in the program's state folder.
#include "platform/fileedit/fileedit.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fileedit/fileedit_internal.h"
#include "platform/fileedit/fileedit_testing.h"

namespace fileedit {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Another edit by this program ends within a second; one that holds the lock longer is stuck, and
// waiting on would only freeze the window.
constexpr milliseconds kLockWait{5000};
// A write lease can be had only while no other program has the file open, and a reader (a pager,
// an editor, a backup) may keep it open for hours: when only readers keep it away, the edit goes
// on without the lease after this.
constexpr milliseconds kWriteLeasePatience{10};
// How long a program that has the file open for writing (echo line >> /etc/hosts) may take to
// close it: before a rename, so that what it appended to the old file is carried over; before a
// rewrite in place, so that the rewrite holds the lease.
constexpr milliseconds kLateWriterPatience{1000};

std::mutex g_testingMutex;
std::function<void()> g_beforeInstall;
milliseconds g_lockWait{0};

void RunBeforeInstall() {
  std::function<void()> hook;
  {
    std::lock_guard lock(g_testingMutex);
    hook.swap(g_beforeInstall);
  }
  if (hook) hook();
}

milliseconds LockWait() {
  std::lock_guard lock(g_testingMutex);
  return g_lockWait.count() > 0 ? g_lockWait : kLockWait;
}

void Pause(milliseconds length) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  timespec pause{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  nanosleep(&pause, nullptr);
}

Result Fail(std::string operation, std::string path, int error = errno) {
  return Result::Failed(std::move(operation), std::move(path), error);
}

bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

void SyncFolder(int folder) { fsync(folder); }

// A lease on an open file (fcntl F_SETLEASE). A read lease can only be had while no process has
// the file open for writing; a write lease only while no other open file refers to it, and while
// it is held, every other process that opens the file waits until it is released. The kernel
// tells the holder when someone waits; that signal is aimed at nobody, so that a program that
// does not handle SIGIO is not ended by it. Tried for `patience` at most.
class Lease {
 public:
  Lease(int fd, int type, milliseconds patience) : m_fd(fd) {
    fcntl(fd, F_SETSIG, SIGURG);  // ignored by default, should a break come before F_SETOWN
    const auto deadline = Clock::now() + patience;
    for (;;) {
      if (fcntl(fd, F_SETLEASE, type) == 0) {
        fcntl(fd, F_SETOWN, 0);
        m_held = true;
        return;
      }
      // Another reason than an open file (a file system without leases): nothing to wait for.
      if (errno != EAGAIN || Clock::now() >= deadline) return;
      Pause(milliseconds(1));
    }
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() {
    if (m_held) fcntl(m_fd, F_SETLEASE, F_UNLCK);
  }
  bool held() const { return m_held; }

 private:
  int m_fd;
  bool m_held = false;
};

bool SameContent(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A rename changes the time of the last status change, so what a rename took out is compared
// without it: the same file, not written since, or only appended to.
bool NotedOrAppended(const struct stat& now, const struct stat& noted) {
  if (now.st_dev != noted.st_dev || now.st_ino != noted.st_ino) return false;
  if (now.st_size > noted.st_size) return true;
  return now.st_size == noted.st_size && now.st_mtim.tv_sec == noted.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == noted.st_mtim.tv_nsec;
}

// Names in the state folder: per file, so that the journal of one file never touches another.
std::string IdentityOf(const struct stat& st) {
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// The new content beside the file on its way in by a rename; after the rename, the old file on
// its way out. Only an edit that holds the lock uses it, and the next edit removes what a killed
// one left.
std::string FreshName(const std::string& name) { return "." + name + ".cb-new"; }

// A name that goes again unless the edit keeps it.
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

Result WriteAllAppending(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail("append to", path);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return Result::Done();
}

// A file system that writes late (NFS, FUSE, a quota) may report a failed write only when a
// descriptor of the file is closed. Closing a duplicate runs that same flush while the caller
// keeps the file open, so that a failure can still be undone.
Result FlushByClosing(int file, const std::string& path) {
  const int copy = fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Fail("flush", path);
  return close(copy) == 0 ? Result::Done() : Fail("flush", path);
}

Result Flush(int file, const std::string& path) {
  if (fsync(file) != 0) return Fail("flush", path);
  return FlushByClosing(file, path);
}

// An unnamed file for the old content of a rewrite that has no state folder (CopyFileA): in the
// temporary folder, or in memory where that folder takes no unnamed files.
UniqueFd OpenScratchFile() {
  UniqueFd fd(open(TempFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd.valid()) fd = UniqueFd(memfd_create("cb-old-content", MFD_CLOEXEC));
  return fd;
}

// Reserves the room the new content needs before anything of the old is overwritten, so that a
// full disk stops a rewrite before it starts.
Result Reserve(int file, off_t size, const std::string& path) {
  if (size == 0 || fallocate(file, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || errno == EOPNOTSUPP)
    return Result::Done();
  return Fail("reserve room in", path);
}

// Where a rewrite in place keeps its copies: with a state folder, the new content is the journal
// there before the file is touched (a killed rewrite is completed by the next edit), and the old
// content lies beside it (a failed one is undone, by the next edit if need be). Without one, the
// old content goes to an unnamed scratch file.
struct InPlaceCopies {
  int folder = -1;
  std::string folderPath;
  std::string identity;

  bool journaled() const { return folder >= 0; }
  std::string journal() const { return "journal-" + identity; }
  std::string journalNew() const { return "journal-" + identity + ".new"; }
  std::string backup() const { return "old-" + identity; }
  std::string Path(const std::string& name) const { return folderPath + "/" + name; }
};

UniqueFd CreateIn(const InPlaceCopies& copies, const std::string& name) {
  return UniqueFd(
      openat(copies.folder, name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
}

// Unless the write lease is held, another program may append while the file is rewritten. The new
// content therefore goes over the old without cutting the file short (what lies past the old end,
// `oldSize`, is never written), and then what came after the old end moves down behind it. A new
// content longer than the old would overwrite that end: it is copied as it is.
int WriteKeepingAppends(int source, int file, off_t oldSize, bool& tailMoved) {
  struct stat sourceStat {};
  if (fstat(source, &sourceStat) != 0) return errno;
  if (sourceStat.st_size > oldSize) return CopyContent(source, file);
  off_t written = 0;
  if (const int error = OverwriteContent(source, file, 0, 0, written)) return error;
  tailMoved = true;
  return MoveTailDown(file, oldSize, written);
}

// Rewrites `file` through its own inode, which keeps everything but its content. A failure puts
// the old content back before it is reported: failure means the file is as it was. With
// `keepAppendedFrom` (the length the file had when it was read), lines that other programs append
// meanwhile stay behind the new content; without it (-1), the file holds exactly `source`.
Result RewriteInPlace(int file, const std::string& path, int source, const InPlaceCopies& copies,
                      off_t keepAppendedFrom = -1) {
  UniqueFd old = copies.journaled() ? CreateIn(copies, copies.backup()) : OpenScratchFile();
  if (!old.valid())
    return Fail("create a copy of the old content in", copies.journaled() ? copies.folderPath : TempFolder());
  if (const int error = CopyContent(file, old.get())) return Fail("copy the old content of", path, error);
  struct stat sourceStat {};
  if (fstat(source, &sourceStat) != 0) return Fail("read the new content of", path);

  UniqueFd journal;
  if (copies.journaled()) {
    journal = CreateIn(copies, copies.journalNew());
    if (!journal.valid()) return Fail("create", copies.Path(copies.journalNew()));
    if (const int error = CopyContent(source, journal.get()))
      return Fail("write", copies.Path(copies.journalNew()), error);
    if (fsync(journal.get()) != 0) return Fail("flush", copies.Path(copies.journalNew()));
    if (fsync(old.get()) != 0) return Fail("flush", copies.Path(copies.backup()));
    source = journal.get();
  }
  if (const Result r = Reserve(file, sourceStat.st_size, path); !r.ok()) return r;
  RunBeforeInstall();
  if (copies.journaled()) {
    if (renameat(copies.folder, copies.journalNew().c_str(), copies.folder, copies.journal().c_str()) != 0)
      return Fail("rename the journal", copies.Path(copies.journalNew()));
    SyncFolder(copies.folder);
  }

  bool tailMoved = false;
  const int error = keepAppendedFrom >= 0 ? WriteKeepingAppends(source, file, keepAppendedFrom, tailMoved)
                                          : CopyContent(source, file);
  Result result = error != 0 ? Fail("write", path, error) : Flush(file, path);
  if (!result.ok()) {
    // While the old content goes back it is the journal, so that a kill now rolls back.
    if (copies.journaled()) {
      renameat(copies.folder, copies.backup().c_str(), copies.folder, copies.journal().c_str());
      SyncFolder(copies.folder);
    }
    // Before the tail moved, what others appended still lies past the old content: it stays.
    off_t restored = 0;
    const int undo = keepAppendedFrom >= 0 && !tailMoved ? OverwriteContent(old.get(), file, 0, 0, restored)
                                                         : CopyContent(old.get(), file);
    if (undo == 0 && fsync(file) == 0 && copies.journaled()) {
      unlinkat(copies.folder, copies.journal().c_str(), 0);
      SyncFolder(copies.folder);
    }
    return result;
  }
  if (copies.journaled()) {
    unlinkat(copies.folder, copies.journal().c_str(), 0);
    unlinkat(copies.folder, copies.backup().c_str(), 0);
    SyncFolder(copies.folder);
  }
  return Result::Done();
}

// Fills a new file that is to take the place of the old one by a rename, and gives it what the
// rename would otherwise lose. No value when it cannot be given all of that (an owner we may not
// give, attributes that cannot be set): the file is then rewritten in place instead.
std::optional<Result> FillNewFile(int fresh, int source, const struct stat& keep, int keepFd,
                                  const std::string& path) {
  if (const int error = CopyContent(source, fresh)) return Fail("write the new content beside", path, error);
  if ((keep.st_uid != geteuid() || keep.st_gid != getegid()) &&
      fchown(fresh, keep.st_uid, keep.st_gid) != 0) {
    if (IsRefusal(errno)) return std::nullopt;
    return Fail("give the new content the owner of", path);
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (fchmod(fresh, keep.st_mode & 07777) != 0) return Fail("give the new content the mode of", path);
  if (keepFd >= 0 && !CopyExtendedAttributes(keepFd, fresh)) return std::nullopt;
  if (fsync(fresh) != 0) return Fail("flush the new content beside", path);
  return Result::Done();
}

// Appends to the end of `file` what `from` holds from `offset` on.
Result AppendFrom(int from, off_t offset, int file, const std::string& path) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail("read what was appended to the old content of", path);
    if (got == 0) return Result::Done();
    if (const Result r = WriteAllAppending(file, buffer.data(), static_cast<std::size_t>(got), path); !r.ok())
      return r;
    offset += got;
  }
}

Result AppendAllOrNothing(int file, std::string_view data, const std::string& path) {
  // While the lease is held no other program appends, so the length noted is where ours begins.
  Lease lease(file, F_WRLCK, kWriteLeasePatience);
  struct stat before {};
  if (fstat(file, &before) != 0) return Fail("read the length of", path);
  if (!S_ISREG(before.st_mode)) return Fail("append to", path, EINVAL);

  Result result = WriteAllAppending(file, data.data(), data.size(), path);
  if (result.ok()) result = Flush(file, path);
  if (!result.ok() && ftruncate(file, before.st_size) == 0) fsync(file);
  return result;
}

}  // namespace

void SetBeforeInstallForTesting(std::function<void()> hook) {
  std::lock_guard lock(g_testingMutex);
  g_beforeInstall = std::move(hook);
}

void SetLockWaitForTesting(milliseconds wait) {
  std::lock_guard lock(g_testingMutex);
  g_lockWait = wait;
}

struct Edit::State {
  std::string path;  // symbolic links followed
  std::string name;  // its last part
  UniqueFd folder;
  UniqueFd noted;  // the file as the edit found it, read-only; not valid when it was missing
  struct stat st {};
  UniqueFd stateFolder;  // not valid for a read without one
  std::string statePath;
  UniqueFd lock;  // held for the whole edit

  Result OpenStateFolder(const StateFolders& folders, Access access);
  Result TakeLock(Access access);
  Result Recover();
  Result Note();
  bool Changed() const;
  std::optional<Result> ReplaceByExchange(int content);
  void PutBack(int fresh, const std::string& freshName);
  Result TakeLateAppends();
  bool WriterAtWork() const;
  Result OpenForRewrite(UniqueFd& file, std::optional<Lease>& lease);
  Result ReplaceInPlace(int content);
};

// The state folder must be one that only this program's user can write: anyone else who could
// would take the lock, or put a journal of their own in.
Result Edit::State::OpenStateFolder(const StateFolders& folders, Access access) {
  std::optional<Result> first;
  for (const std::string& candidate : folders.candidates) {
    UniqueFd fd(open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT && access == Access::kWrite) {
      // The parents of a relocated root may be missing; on a system they are /var/lib and /run.
      for (std::size_t slash = candidate.find('/', 1); slash != std::string::npos;
           slash = candidate.find('/', slash + 1)) {
        mkdir(candidate.substr(0, slash).c_str(), 0755);
      }
      if (mkdir(candidate.c_str(), 0700) != 0 && errno != EEXIST) {
        if (!first) first = Fail("create the program's state folder", candidate);
        continue;
      }
      fd = UniqueFd(open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd.valid()) {
      if (!first && access == Access::kWrite) first = Fail("open the program's state folder", candidate);
      continue;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return Fail("read the owner of the program's state folder", candidate);
    if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      if (access == Access::kRead) return Result::Done();
      return Fail("use the program's state folder (another user may write it)", candidate, EPERM);
    }
    stateFolder = std::move(fd);
    statePath = candidate;
    return Result::Done();
  }
  if (access == Access::kRead) return Result::Done();
  return first ? *first : Fail("find the program's state folder", "", ENOENT);
}

Result Edit::State::TakeLock(Access access) {
  const std::string lockPath = statePath + "/lock";
  const int create = access == Access::kWrite ? O_CREAT : 0;
  lock = UniqueFd(openat(stateFolder.get(), "lock", O_RDWR | O_NOFOLLOW | O_CLOEXEC | create, 0600));
  if (!lock.valid()) return access == Access::kRead ? Result::Done() : Fail("open the lock", lockPath);
  struct stat st {};
  if (fstat(lock.get(), &st) != 0) return Fail("read the owner of the lock", lockPath);
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return Fail("use the lock", lockPath, EPERM);

  const milliseconds wait = LockWait();
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return Result::Done();
    if (errno != EWOULDBLOCK && errno != EINTR) return Fail("lock", lockPath);
    if (Clock::now() >= deadline) {
      return Fail("wait for the lock (another edit kept it for " + std::to_string(wait.count()) + " ms)",
                  lockPath, EWOULDBLOCK);
    }
    Pause(milliseconds(5));
  }
}

// Settles what a killed edit left: a new content not yet renamed in, or an old file renamed out,
// goes; a journal means the file may be half rewritten, and the journal's content is written into
// it again (the new content, or the old one while a failed rewrite was being undone). A journal
// whose file has been replaced since has nothing left to complete.
Result Edit::State::Recover() {
  unlinkat(folder.get(), FreshName(name).c_str(), 0);
  struct stat now {};
  if (fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode))
    return Result::Done();
  const InPlaceCopies copies{stateFolder.get(), statePath, IdentityOf(now)};
  unlinkat(copies.folder, copies.journalNew().c_str(), 0);
  UniqueFd journal(openat(copies.folder, copies.journal().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!journal.valid()) {
    if (errno != ENOENT) return Fail("open", copies.Path(copies.journal()));
    unlinkat(copies.folder, copies.backup().c_str(), 0);
    return Result::Done();
  }
  UniqueFd file(openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return Fail("open for writing", path);
  struct stat opened {};
  if (fstat(file.get(), &opened) != 0) return Fail("read the length of", path);
  if (IdentityOf(opened) == copies.identity) {
    Lease lease(file.get(), F_WRLCK, kWriteLeasePatience);
    if (const int error = CopyContent(journal.get(), file.get()))
      return Fail("complete an edit from the journal into", path, error);
    if (fsync(file.get()) != 0) return Fail("flush", path);
  }
  unlinkat(copies.folder, copies.journal().c_str(), 0);
  unlinkat(copies.folder, copies.backup().c_str(), 0);
  SyncFolder(copies.folder);
  return Result::Done();
}

Result Edit::State::Note() {
  st = {};
  // Non-blocking, should a FIFO have taken the file's place meanwhile.
  noted = UniqueFd(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!noted.valid()) return errno == ENOENT ? Result::Done() : Fail("open", path);
  if (fstat(noted.get(), &st) != 0) return Fail("read the length of", path);
  return S_ISREG(st.st_mode) ? Result::Done() : Fail("edit", path, EINVAL);
}

// True when the name leads to another file than the one noted, or the noted file changed.
bool Edit::State::Changed() const {
  struct stat now {};
  if (fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return !noted.valid() || !SameContent(now, st);
}

// Another program's rename may come between the last look and ours. The two names are therefore
// exchanged, which loses nothing, and what came out must be the file that was read; if it is not,
// it goes back and the caller reads again.
std::optional<Result> Edit::State::ReplaceByExchange(int content) {
  const int dir = folder.get();
  const std::string freshName = FreshName(name);
  UniqueFd fresh(openat(dir, freshName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // A folder that may not be written (a read-only /etc with a writable file mounted over the
  // hosts file) leaves the rewrite in place.
  if (!fresh.valid()) {
    if (IsRefusal(errno)) return std::nullopt;
    return Fail("create the new content beside", path);
  }
  NameGuard guard(dir, freshName);
  if (const std::optional<Result> r = FillNewFile(fresh.get(), content, st, noted.get(), path);
      !r || !r->ok())
    return r;
  if (Changed()) return Result::Changed();

  RunBeforeInstall();
  if (renameat2(dir, freshName.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0) {
    // A mount point, or a file system that cannot exchange names: rewritten in place.
    if (errno == EBUSY || errno == EXDEV || errno == EINVAL || errno == ENOSYS) return std::nullopt;
    return Fail("rename the new content over", path);
  }
  struct stat out {};
  if (fstatat(dir, freshName.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 || !NotedOrAppended(out, st)) {
    PutBack(fresh.get(), freshName);
    return Result::Changed();
  }
  SyncFolder(dir);
  const Result appended = TakeLateAppends();
  if (appended.failed()) PutBack(fresh.get(), freshName);
  return appended;
}

// Exchanges the names again, until what comes out is our own new file.
void Edit::State::PutBack(int fresh, const std::string& freshName) {
  struct stat ours {};
  if (fstat(fresh, &ours) != 0) return;
  for (int i = 0; i < 3; ++i) {
    if (renameat2(folder.get(), freshName.c_str(), folder.get(), name.c_str(), RENAME_EXCHANGE) != 0) return;
    struct stat out {};
    if (fstatat(folder.get(), freshName.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
        out.st_dev == ours.st_dev && out.st_ino == ours.st_ino) {
      SyncFolder(folder.get());
      return;
    }
  }
}

// A program that opened the old file before the exchange may still append to it: once no process
// has it open for writing, whatever it gained since it was read is appended to the new file, and
// the caller reads again, so that those lines are judged too.
Result Edit::State::TakeLateAppends() {
  { Lease waitForWriters(noted.get(), F_RDLCK, kLateWriterPatience); }
  struct stat old {};
  if (fstat(noted.get(), &old) != 0) return Fail("read the length of the old content of", path);
  if (old.st_size <= st.st_size) return Result::Done();
  UniqueFd file(openat(folder.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return Fail("open for appending", path);
  if (const Result r = AppendFrom(noted.get(), st.st_size, file.get(), path); !r.ok()) return r;
  if (fsync(file.get()) != 0) return Fail("flush", path);
  return Result::Changed();
}

// A read lease can be had only while no process has the file open for writing; the caller has no
// descriptor of its own open for writing. A file that cannot be opened now (another program's
// lease) counts as written to as well.
bool Edit::State::WriterAtWork() const {
  UniqueFd probe(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!probe.valid()) return errno == EWOULDBLOCK;
  if (fcntl(probe.get(), F_SETLEASE, F_RDLCK) == 0) {
    fcntl(probe.get(), F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}

// Opens the file for the rewrite and takes the write lease: while it is held, no other program
// can open the file, so nothing it appends can fall between the last look and the rewrite. A
// program that has the file open for writing appends a line and closes it again: it is waited
// for, kLateWriterPatience at most. One that only reads it may keep it for hours: it is not. The
// rewrite goes on without the lease after that.
Result Edit::State::OpenForRewrite(UniqueFd& file, std::optional<Lease>& lease) {
  // Our own reader would keep the lease away.
  noted.reset();
  const auto deadline = Clock::now() + kLateWriterPatience;
  // A writer that closed the file after the lease was refused leaves no trace: only a second
  // refusal with no writer at work means that readers keep it away.
  for (int readersOnly = 0;;) {
    file = UniqueFd(openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) return Fail("open for writing", path);
    struct stat now {};
    if (fstat(file.get(), &now) != 0) return Fail("read the length of", path);
    if (!SameContent(now, st)) return Result::Changed();
    lease.emplace(file.get(), F_WRLCK, kWriteLeasePatience);
    if (lease->held() || Clock::now() >= deadline) return Result::Done();
    lease.reset();
    file.reset();  // our own writer would look like another program's
    if (!WriterAtWork() && ++readersOnly == 2) {
      file = UniqueFd(openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
      return file.valid() ? Result::Done() : Fail("open for writing", path);
    }
  }
}

Result Edit::State::ReplaceInPlace(int content) {
  UniqueFd file;
  std::optional<Lease> lease;
  if (const Result r = OpenForRewrite(file, lease); !r.ok()) return r;
  struct stat now {};
  if (fstat(file.get(), &now) != 0) return Fail("read the length of", path);
  if (!SameContent(now, st)) return Result::Changed();
  return RewriteInPlace(file.get(), path, content,
                        InPlaceCopies{stateFolder.get(), statePath, IdentityOf(now)}, now.st_size);
}

Edit::Edit() = default;
Edit::~Edit() = default;

Result Edit::Begin(const std::string& path, const StateFolders& state, Access access) {
  m = std::make_unique<State>();
  Target target;
  if (const int error = ResolveTarget(path, target)) return Fail("find", path, error);
  if (target.exists && !S_ISREG(target.st.st_mode))
    return Fail("edit", target.path, S_ISDIR(target.st.st_mode) ? EISDIR : EINVAL);
  m->path = target.path;
  m->name = NameOf(target.path);
  const std::string folder = FolderOf(target.path);
  m->folder = UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!m->folder.valid()) return Fail("open the folder", folder);
  if (const Result r = m->OpenStateFolder(state, access); !r.ok()) return r;
  if (m->stateFolder.valid()) {
    if (const Result r = m->TakeLock(access); !r.ok()) return r;
  }
  if (m->lock.valid()) {
    if (const Result r = m->Recover(); !r.ok()) return r;
  }
  return m->Note();
}

Result Edit::Append(std::string_view data) {
  State& s = *m;
  s.noted.reset();  // it would keep the write lease away
  bool created = false;
  UniqueFd file(openat(s.folder.get(), s.name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid() && errno == ENOENT) {
    file = UniqueFd(openat(s.folder.get(), s.name.c_str(),
                           O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    created = file.valid();
    // The umask may have taken bits away, or left write bits for others (umask 0): a system file
    // gets exactly rw-r--r--.
    if (created && fchmod(file.get(), 0644) != 0) {
      const Result failed = Fail("give the mode rw-r--r-- to", s.path);
      unlinkat(s.folder.get(), s.name.c_str(), 0);
      return failed;
    }
  }
  if (!file.valid()) return Fail("open for appending", s.path);
  if (const Result r = AppendAllOrNothing(file.get(), data, s.path); !r.ok()) {
    if (created) unlinkat(s.folder.get(), s.name.c_str(), 0);
    return r;
  }
  // Everything was flushed above; a failure of the last close is reported all the same, although
  // the append can no longer be taken back.
  if (file.close() != 0) return Fail("close", s.path);
  return s.Note();
}

Result Edit::Replace(int content) {
  State& s = *m;
  if (!s.noted.valid()) {
    struct stat now {};
    return fstatat(s.folder.get(), s.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
               ? Result::Changed()
               : Fail("open", s.path, ENOENT);
  }
  // Windows refuses to overwrite a read-only file; here that is a file without write bits.
  if (IsReadOnly(s.st)) return Fail("replace the content of", s.path, EACCES);
  if (s.Changed()) return Result::Changed();
  // A mount point (a bind-mounted /etc/hosts) cannot be renamed over, and a rename would leave the
  // other names of a file with hard links on the old content.
  if (!IsMountPoint(s.path) && s.st.st_nlink == 1) {
    if (const std::optional<Result> r = s.ReplaceByExchange(content)) return *r;
  }
  if (!s.stateFolder.valid()) return Fail("rewrite in place without a state folder", s.path, EROFS);
  return s.ReplaceInPlace(content);
}

void Edit::End() { m.reset(); }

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

// The copy is written beside the target and renamed over it, so that the target's name always
// leads to a whole file. No value when the system refuses a step that a rewrite in place does
// without: a folder we may not write in, an owner we may not give, a mount point of its own.
std::optional<Result> CopyByRename(int source, const struct stat& sourceStat, const Target& target,
                                   bool failIfExists) {
  SiblingFile sibling(target.path);
  if (!sibling.valid()) {
    if (IsRefusal(sibling.error())) return std::nullopt;
    return Fail("create a copy beside", target.path, sibling.error());
  }
  UniqueFd current;
  if (target.exists) {
    current = UniqueFd(open(target.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!current.valid()) return std::nullopt;
  }
  const std::optional<Result> filled =
      FillNewFile(sibling.fd(), source, target.exists ? target.st : sourceStat, current.get(), target.path);
  if (!filled || !filled->ok()) return filled;
  if (sibling.close() != 0) return Fail("flush the copy beside", target.path);

  if (failIfExists) {
    // A hard link never replaces a name that appeared meanwhile.
    if (link(sibling.path().c_str(), target.path.c_str()) != 0) return Fail("create", target.path);
  } else if (rename(sibling.path().c_str(), target.path.c_str()) != 0) {
    if (errno == EBUSY || errno == EXDEV) return std::nullopt;
    return Fail("rename the copy over", target.path);
  } else {
    sibling.keep();
  }
  UniqueFd dir(open(FolderOf(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) SyncFolder(dir.get());
  return Result::Done();
}

}  // namespace

Result ReplaceFile(int source, const std::string& targetName, bool failIfExists) {
  struct stat sourceStat {};
  if (fstat(source, &sourceStat) != 0) return Fail("read the source of a copy to", targetName);
  if (!S_ISREG(sourceStat.st_mode)) return Fail("copy a file that is no plain file to", targetName, EACCES);

  Target target;
  if (const int error = ResolveTarget(targetName, target)) return Fail("find", targetName, error);
  if (target.exists) {
    if (failIfExists) return Fail("create", target.path, EEXIST);
    if (S_ISDIR(target.st.st_mode)) return Fail("replace", target.path, EISDIR);
    // Windows refuses to overwrite a read-only file; here that is a file without write bits.
    if (!S_ISREG(target.st.st_mode) || IsReadOnly(target.st)) return Fail("replace", target.path, EACCES);
  }
  // A mount point cannot be renamed over, and a rename would leave the other names of a file with
  // hard links on the old content: both are rewritten in place.
  if (!target.exists || (!IsMountPoint(target.path) && target.st.st_nlink == 1)) {
    if (const std::optional<Result> r = CopyByRename(source, sourceStat, target, failIfExists)) return *r;
  }
  if (!target.exists) return Fail("create", target.path, EACCES);
  UniqueFd file(open(target.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return Fail("open for writing", target.path);
  return RewriteInPlace(file.get(), target.path, source, InPlaceCopies{});
}

}  // namespace fileedit
