// Removal and appending under injected failures: whatever step fails, the hosts file must stay
// exactly as it was. This program is linked with --wrap for fgets, fsync, close and
// copy_file_range, so that a read error can be made to happen mid-file, a flush of the hosts file
// can be made to fail, and a rewrite of it can fail or be killed after its first bytes.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/blocking/hosts_test_support.h"

namespace {
int g_readsBeforeError = -1;  // -1: reads never fail
}  // namespace

extern "C" char* __real_fgets(char* s, int size, FILE* stream);

// Fails the chosen read the way the C library reports an I/O error: NULL, errno, and the
// stream's error indicator, which ferror() reads.
extern "C" char* __wrap_fgets(char* s, int size, FILE* stream) {
  if (g_readsBeforeError == 0) {
    errno = EIO;
    stream->_flags |= _IO_ERR_SEEN;
    return nullptr;
  }
  if (g_readsBeforeError > 0) --g_readsBeforeError;
  return __real_fgets(s, size, stream);
}

namespace {

// The file whose flush fails, at fsync or at close (where file systems that write late, such as
// NFS, report a failed write); no file while inode is 0. syncsToFail counts the failing fsyncs
// (-1: every one).
struct FlushFault {
  dev_t device = 0;
  ino_t inode = 0;
  bool atSync = false;
  bool atClose = false;
  int syncsToFail = -1;
};
FlushFault g_flushFault;

bool IsFile(int fd, dev_t device, ino_t inode) {
  struct stat st {};
  return inode != 0 && fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

bool IsFaultyFile(int fd) { return IsFile(fd, g_flushFault.device, g_flushFault.inode); }

// A rewrite of the file that writes all but the last 10 bytes of its new content (where a removal's
// differ from the old), then fails once (EIO) or is killed.
struct CopyFault {
  dev_t device = 0;
  ino_t inode = 0;
  bool kill = false;
  int calls = 0;
};
CopyFault g_copyFault;

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);
extern "C" ssize_t __real_copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                                          size_t length, unsigned flags);

extern "C" int __wrap_fsync(int fd) {
  if (g_flushFault.atSync && g_flushFault.syncsToFail != 0 && IsFaultyFile(fd)) {
    if (g_flushFault.syncsToFail > 0) --g_flushFault.syncsToFail;
    errno = EIO;
    return -1;
  }
  return __real_fsync(fd);
}

extern "C" ssize_t __wrap_copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                                          size_t length, unsigned flags) {
  if (g_copyFault.calls >= 2 || !IsFile(out, g_copyFault.device, g_copyFault.inode))
    return __real_copy_file_range(in, inOffset, out, outOffset, length, flags);
  if (g_copyFault.calls++ == 0) {
    struct stat st {};
    const off64_t from = inOffset != nullptr ? *inOffset : 0;
    const size_t part =
        fstat(in, &st) == 0 && st.st_size - from > 10 ? static_cast<size_t>(st.st_size - from - 10) : 0;
    return __real_copy_file_range(in, inOffset, out, outOffset, part < length ? part : length, flags);
  }
  if (g_copyFault.kill) _exit(9);
  errno = EIO;
  return -1;
}

// As on Linux, the descriptor is gone even when close reports an error.
extern "C" int __wrap_close(int fd) {
  const bool fail = g_flushFault.atClose && IsFaultyFile(fd);
  const int result = __real_close(fd);
  if (!fail) return result;
  errno = EIO;
  return -1;
}

namespace {

class HostsFaults;

struct Fault {
  const char* name;
  int lines;  // of the hosts file: a few fit the stream's buffer, many force writes along the way
  // Runs the removal under the fault; no value when this system cannot make the fault happen.
  std::function<std::optional<BOOL>(HostsFaults&)> removeWithFault;
  std::function<void(HostsFaults&)> clearFault;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class HostsFaults : public HostsFileTest, public testing::WithParamInterface<Fault> {
 public:
  BOOL Remove() { return m_editor.RemoveDNSFromFile(); }
  const std::string& hostsPath() const { return m_hostsPath; }
  const std::string& tempFolder() const { return m_tempFolder; }
  const testsupport::TempDir& dir() const { return m_dir; }
};

std::string RealisticHosts(int lines) {
  std::string text = "# hosts\n127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n";
  for (int i = 0; i < lines; ++i) {
    text += "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + " host" + std::to_string(i) +
            ".lan\n";
  }
  return text + BlockListText() + "192.168.1.1 router.lan\n";
}

std::optional<BOOL> TempFolderMissing(HostsFaults& t) {
  testsupport::ScopedEnv tmpdir("TMPDIR", (t.dir() / "missing").c_str());
  return t.Remove();
}

std::optional<BOOL> ReadError(HostsFaults& t) {
  g_readsBeforeError = 20;
  const BOOL result = t.Remove();
  g_readsBeforeError = -1;
  return result;
}

// A file-size limit makes the kernel refuse writes past it (EFBIG), a real failed write.
std::optional<BOOL> WriteError(HostsFaults& t) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 16 * 1024;
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  setrlimit(RLIMIT_FSIZE, &limited);
  const BOOL result = t.Remove();
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  return result;
}

// A full tmpfs as the temporary folder: the few lines sit in the stream's buffer until the
// temporary file is closed, and that last flush is what fails (ENOSPC).
std::optional<BOOL> FullDisk(HostsFaults& t) {
  const int code = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(testsupport::MountSmallTmpfs(t.tempFolder(), 64 * 1024));
    CHILD_CHECK(testsupport::FillUp(t.tempFolder()));
    const BOOL result = t.Remove();
    CHILD_CHECK((testsupport::NamesIn(t.tempFolder()) == std::vector<std::string>{"filler"}));
    return 10 + result;
  });
  if (code == testsupport::kNoPrivateMounts) return std::nullopt;
  EXPECT_TRUE(code == 10 || code == 11) << "child failed: " << code;
  return code == 10 ? FALSE : TRUE;
}

// The copy over the hosts file refuses a read-only target.
std::optional<BOOL> CopyRefused(HostsFaults& t) {
  chmod(t.hostsPath().c_str(), 0444);
  return t.Remove();
}

TEST_P(HostsFaults, RemovalFailsAndLeavesTheHostsFileAsItWas) {
  const Fault& fault = GetParam();
  WriteHosts(RealisticHosts(fault.lines));
  const std::string before = Hosts();
  const std::optional<BOOL> result = fault.removeWithFault(*this);
  if (!result) GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(*result, FALSE);
  EXPECT_EQ(Hosts(), before);
  EXPECT_EQ(testsupport::ModeOf(m_hostsPath), fault.clearFault ? 0444u : 0644u);

  // Without the fault the same removal goes through, so the fault was what stopped it.
  if (fault.clearFault) fault.clearFault(*this);
  EXPECT_EQ(Remove(), TRUE);
  EXPECT_NE(Hosts(), before);
  EXPECT_EQ(m_editor.CheckDNSInFile(), FALSE);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsFaults,
                         testing::Values(Fault{"TemporaryFileNotCreatable", 40, TempFolderMissing, nullptr},
                                         Fault{"ReadError", 40, ReadError, nullptr},
                                         Fault{"WriteError", 3000, WriteError, nullptr},
                                         Fault{"FullDisk", 40, FullDisk, nullptr},
                                         Fault{"CopyRefused", 40, CopyRefused,
                                               [](HostsFaults& t) { chmod(t.hostsPath().c_str(), 0644); }}),
                         [](const testing::TestParamInfo<Fault>& info) {
                           return std::string(info.param.name);
                         });

// A flush of the appended list that fails, at fsync or at close, fails the append and takes the
// list out again: after a reported failure the service must not count as blocked.
using HostsAppendFaults = HostsFileTest;

TEST_F(HostsAppendFaults, AFailedFlushFailsTheAppendAndLeavesTheFileAsItWas) {
  const std::string before = "127.0.0.1\tlocalhost\n";
  for (const bool atClose : {false, true}) {
    SCOPED_TRACE(atClose ? "close fails" : "fsync fails");
    WriteHosts(before);
    struct stat st {};
    ASSERT_EQ(stat(m_hostsPath.c_str(), &st), 0);
    g_flushFault = FlushFault{st.st_dev, st.st_ino, !atClose, atClose};
    const BOOL result = m_editor.AddDnsToFile();
    g_flushFault = FlushFault{};
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(Hosts(), before);
    EXPECT_EQ(m_editor.CheckDNSInFile(), FALSE);

    // Without the fault the same append goes through.
    EXPECT_EQ(m_editor.AddDnsToFile(), TRUE);
    EXPECT_EQ(Hosts(), before + BlockListText());
  }
}

// A rewrite in place (the hosts file has a second name, so a rename would leave that name on the
// old content) that fails part-way, at its flush or after its first bytes, puts the old content
// back before it reports failure: the resolver must not go on reading a half-written file while
// the dialog says "Failed". Nothing is left to complete by the next run.
TEST_F(HostsAppendFaults, AFailedRewriteInPlacePutsTheOldContentBack) {
  for (const bool atFlush : {true, false}) {
    SCOPED_TRACE(atFlush ? "the flush fails" : "a write fails near the end");
    WriteHosts(RealisticHosts(3000));
    unlink((m_dir / "hosts.link").c_str());
    ASSERT_EQ(link(m_hostsPath.c_str(), (m_dir / "hosts.link").c_str()), 0);
    const std::string before = Hosts();
    struct stat st {};
    ASSERT_EQ(stat(m_hostsPath.c_str(), &st), 0);
    if (atFlush) {
      g_flushFault = FlushFault{st.st_dev, st.st_ino, true, false, 1};
    } else {
      g_copyFault = CopyFault{st.st_dev, st.st_ino, false, 0};
    }
    const BOOL result = m_editor.RemoveDNSFromFile();
    g_flushFault = FlushFault{};
    g_copyFault = CopyFault{};
    EXPECT_EQ(result, FALSE);
    EXPECT_TRUE(Hosts() == before) << "the file is not as it was";
    EXPECT_EQ(testsupport::NamesIn(m_stateFolder), std::vector<std::string>{"lock"});
    EXPECT_EQ(m_editor.CheckDNSInFile(), TRUE);
    EXPECT_TRUE(Hosts() == before) << "the file is not as it was";
  }
}

// A rewrite in place killed after its first bytes, every time at that point: the next run finds
// the journal of that very file and completes it, so the new content is there whole.
TEST_F(HostsAppendFaults, ARewriteInPlaceKilledPartWayIsCompletedByTheNextRun) {
  const std::string old = RealisticHosts(3000);
  WriteHosts(old);
  ASSERT_EQ(link(m_hostsPath.c_str(), (m_dir / "hosts.link").c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(m_hostsPath.c_str(), &st), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    g_copyFault = CopyFault{st.st_dev, st.st_ino, true, 0};
    m_editor.RemoveDNSFromFile();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the rewrite was not cut short";
  const std::string mixed = Hosts();
  std::string fresh = old;
  fresh.erase(fresh.find(BlockListText()) + 1, BlockListText().size() - 1);
  ASSERT_TRUE(mixed != old && mixed != fresh)
      << "the kill did not fall in the middle of the rewrite: " << mixed.size() << " bytes, old "
      << old.size() << ", new " << fresh.size();

  EXPECT_EQ(m_editor.CheckDNSInFile(), FALSE);
  EXPECT_TRUE(Hosts() == fresh) << "the new content is not whole";
  EXPECT_TRUE(testsupport::ReadBytes(m_dir / "hosts.link") == fresh);
  EXPECT_EQ(testsupport::NamesIn(m_stateFolder), std::vector<std::string>{"lock"});
}

}  // namespace
