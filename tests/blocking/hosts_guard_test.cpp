// What a program that runs as root on a system file must withstand: other users who would hang
// it, other programs that change the file at the worst moment or keep it open, a container's
// read-only /etc, and a failure that the user must be able to read the cause of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "blocking/BlockCommand.h"
#include "platform/fileedit/fileedit_testing.h"
#include "tests/blocking/hosts_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kKept = "# hosts\n127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n10.0.0.2 nas.lan\n";

bool HoldsAnEntry(const std::string& text) {
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    if (text.find(g_BlockList[i]) != std::string::npos || text.find(g_BlockListIPv6[i]) != std::string::npos)
      return true;
  }
  return false;
}

void AppendTo(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  close(fd);
}

using HostsGuard = HostsFileTest;

// Another program changes the hosts file right before the removal puts its new content in place:
// the removal must notice, read the file again and keep what the other program wrote, judging it
// like every other line, and still report success.
struct Interference {
  const char* name;
  std::function<void(const std::string& hosts)> act;
  std::string added;  // what stays of it
};

void PrintTo(const Interference& i, std::ostream* os) { *os << i.name; }

class HostsInterference : public HostsFileTest, public testing::WithParamInterface<Interference> {};

TEST_P(HostsInterference, ARemovalKeepsTheOtherProgramsEditAndLeavesNoEntry) {
  const Interference& interference = GetParam();
  WriteHosts(kKept + BlockListText());
  bool acted = false;
  fileedit::SetBeforeInstallForTesting([&] {
    acted = true;
    interference.act(m_hostsPath);
  });
  const BOOL removed = m_editor.RemoveDNSFromFile();
  fileedit::SetBeforeInstallForTesting(nullptr);
  ASSERT_TRUE(acted);
  EXPECT_EQ(removed, TRUE);
  EXPECT_EQ(Hosts(), kKept + "\n" + interference.added);
  EXPECT_FALSE(HoldsAnEntry(Hosts()));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostsInterference,
    testing::Values(
        // sed -i writes a new file and renames it over the old one.
        Interference{"SedInPlace",
                     [](const std::string& hosts) {
                       ASSERT_EQ(std::system(("sed -i '$a 10.9.9.9 sed.lan' " + hosts).c_str()), 0);
                     },
                     "10.9.9.9 sed.lan\n"},
        Interference{"EchoAppends", [](const std::string& hosts) { AppendTo(hosts, "10.9.9.8 echo.lan\n"); },
                     "10.9.9.8 echo.lan\n"},
        // A program that opened the file before the replacement appends an entry through that
        // descriptor afterwards, and closes it later still.
        Interference{"LateAppendOfAnEntry",
                     [](const std::string& hosts) {
                       const int fd = open(hosts.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                       ASSERT_GE(fd, 0);
                       std::fflush(nullptr);
                       if (fork() == 0) {
                         usleep(100 * 1000);
                         const std::string line = std::string(g_BlockList[0]) + "\n10.9.9.7 late.lan\n";
                         const bool written =
                             write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
                         usleep(50 * 1000);
                         close(fd);
                         _exit(written ? 0 : 1);
                       }
                       close(fd);
                     },
                     "10.9.9.7 late.lan\n"}),
    [](const testing::TestParamInfo<Interference>& info) { return std::string(info.param.name); });

// The old lock was an flock on the hosts file's folder, which every user may open: a user who
// held it hung the program's check at start, and blocking and unblocking, for ever.
TEST_F(HostsGuard, AnotherUserHoldingTheFoldersLockHangsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
  WriteHosts(kKept);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  FILE* holder = popen((nobody + "flock " + m_dir.path() + " sh -c 'echo held; exec sleep 60'").c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[16] = {};
  ASSERT_NE(fgets(line, sizeof line, holder), nullptr);
  ASSERT_STREQ(line, "held\n");

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const bool ok = !m_editor.CheckDNSInFile() && RunBlockCommand(m_editor, TRUE) &&
                    m_editor.CheckDNSInFile() && RunBlockCommand(m_editor, FALSE) &&
                    !m_editor.CheckDNSInFile();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < deadline) usleep(10 * 1000);
  const bool hung = waitpid(child, &status, WNOHANG) == 0;
  if (hung) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  // The other user cannot take the program's own lock either.
  const int opened = std::system((nobody + "sh -c 'exec 9<>" + m_stateFolder + "/lock' 2>/dev/null").c_str());
  std::system(("pkill -KILL -f 'sleep 60' -U 65534 2>/dev/null; true"));
  pclose(holder);
  ASSERT_FALSE(hung) << "the check, blocking or unblocking waited for the other user";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(opened, 0);
  EXPECT_EQ(Hosts(), kKept + "\n");
}

// Another run that keeps the lock (stuck, or stopped in a debugger) is waited for a bounded time:
// then the check answers from the file as it is, and an edit fails and changes nothing.
TEST_F(HostsGuard, ALockKeptByAnotherRunIsWaitedForABoundedTime) {
  WriteHosts(kKept);
  ASSERT_EQ(RunBlockCommand(m_editor, TRUE), TRUE);
  const std::string blocked = Hosts();
  const int held = open((m_stateFolder + "/lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  fileedit::SetLockWaitForTesting(std::chrono::milliseconds(200));
  const auto start = Clock::now();
  const BOOL checked = m_editor.CheckDNSInFile();
  const BOOL unblocked = m_editor.RemoveDNSFromFile();
  const auto took = Clock::now() - start;
  fileedit::SetLockWaitForTesting(std::chrono::milliseconds(0));
  close(held);
  EXPECT_EQ(checked, TRUE);
  EXPECT_EQ(unblocked, FALSE);
  EXPECT_EQ(m_editor.m_lastFailure.path, m_stateFolder + "/lock");
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_EQ(Hosts(), blocked);
}

// docker run --read-only: /etc is read-only and a writable file is mounted over /etc/hosts.
// Nothing can be created beside the hosts file, so the journal and the copies live in the
// program's state folder.
TEST_F(HostsGuard, AReadOnlyFolderWithAWritableHostsFileMountedOverIt) {
  const std::string etc = m_dir / "etc";
  const std::string outside = m_dir / "outside";
  ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
  testsupport::WriteBytes(etc + "/hosts", "");
  testsupport::WriteBytes(outside, kKept);
  std::snprintf(m_editor.m_szHostsFile, sizeof m_editor.m_szHostsFile, "%s", (etc + "/hosts").c_str());
  const int code = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(mount(etc.c_str(), etc.c_str(), nullptr, MS_BIND, nullptr) == 0);
    CHILD_CHECK(mount(nullptr, etc.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    CHILD_CHECK(mount(outside.c_str(), (etc + "/hosts").c_str(), nullptr, MS_BIND, nullptr) == 0);
    CHILD_CHECK(RunBlockCommand(m_editor, TRUE) == TRUE);
    CHILD_CHECK(m_editor.CheckDNSInFile() == TRUE);
    CHILD_CHECK(RunBlockCommand(m_editor, FALSE) == TRUE);
    CHILD_CHECK(m_editor.CheckDNSInFile() == FALSE);
    return 0;
  });
  if (code == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::ReadBytes(outside), kKept + "\n");
  EXPECT_EQ(testsupport::NamesIn(m_stateFolder), std::vector<std::string>{"lock"});
}

// A pager, an editor or a backup that holds the hosts file open only to read it must not hold up
// an edit: no more than a blink each, whether the file is replaced by a rename or rewritten in
// place (a file with a second name). The files are on a tmpfs, so that the flushes to the disk
// cost nothing, and a first round without the reader makes the state folder, so that the time
// is that of the edits alone.
TEST_F(HostsGuard, AReaderHoldingTheFileOpenDelaysNoEdit) {
  const int code = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(testsupport::MountSmallTmpfs(m_dir.path(), 8 << 20));
    CHILD_CHECK(mkdir(m_tempFolder.c_str(), 0700) == 0);
    auto block = [this] {
      m_editor.RemoveDNSFromFile();
      return m_editor.AddDnsToFile();
    };
    auto unblock = [this] { return m_editor.RemoveDNSFromFile(); };
    for (const bool secondName : {false, true}) {
      WriteHosts(kKept);
      if (secondName) CHILD_CHECK(link(m_hostsPath.c_str(), (m_dir / "hosts.link").c_str()) == 0);
      CHILD_CHECK(block() == TRUE && unblock() == TRUE);
      const int reader = open(m_hostsPath.c_str(), O_RDONLY | O_CLOEXEC);
      CHILD_CHECK(reader >= 0);
      for (const bool blocking : {true, false}) {
        const auto start = Clock::now();
        const BOOL edited = blocking ? block() : unblock();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::printf("%s, %s: %lld ms\n", secondName ? "in place" : "by a rename",
                    blocking ? "block" : "unblock", static_cast<long long>(took.count()));
        CHILD_CHECK(edited == TRUE);
        CHILD_CHECK(took < std::chrono::milliseconds(100));
      }
      close(reader);
      CHILD_CHECK(Hosts() == kKept + "\n\n");
      unlink((m_dir / "hosts.link").c_str());
    }
    return 0;
  });
  if (code == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(code, 0);
}

// The message box can only say "Make sure you have admin permissions", even to root on a
// read-only file system; standard error names the file, the step and the system's reason.
TEST_F(HostsGuard, AFailureTellsItsCauseOnStandardError) {
  WriteHosts(kKept);
  const std::string errors = m_dir / "stderr";
  const int code = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(mount(m_hostsPath.c_str(), m_hostsPath.c_str(), nullptr, MS_BIND, nullptr) == 0);
    CHILD_CHECK(mount(nullptr, m_hostsPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    CHILD_CHECK(file >= 0 && dup2(file, STDERR_FILENO) == STDERR_FILENO);
    CHILD_CHECK(RunBlockCommand(m_editor, TRUE) == FALSE);
    CHILD_CHECK(RunBlockCommand(m_editor, FALSE) == FALSE);
    return 0;
  });
  if (code == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::ReadBytes(errors),
            "Corvane Blocker: " + m_hostsPath + ": open for appending: Read-only file system\n" +
                "Corvane Blocker: " + m_hostsPath + ": open for writing: Read-only file system\n");
  EXPECT_EQ(Hosts(), kKept);
}

}  // namespace
