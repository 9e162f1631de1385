// The guarded edit on its own: what it settles before the caller reads, what it refuses, and the
// lock that only the program's own user can take.
#include "platform/fileedit/fileedit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/fileedit/fileedit_testing.h"
#include "tests/support/file_support.h"

using testsupport::ModeOf;
using testsupport::NamesIn;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

const std::string kOld = "127.0.0.1 localhost\n10.0.0.2 nas.lan\n";
const std::string kNew = "127.0.0.1 localhost\n";

// A file holding `text`, read through its descriptor from its start.
class Content {
 public:
  Content(const TempDir& dir, const std::string& text) {
    WriteBytes(dir / "content", text);
    m_fd = open((dir / "content").c_str(), O_RDONLY | O_CLOEXEC);
    unlink((dir / "content").c_str());
  }
  ~Content() { close(m_fd); }
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

class FileEdit : public testing::Test {
 protected:
  FileEdit() {
    mkdir(m_etc.c_str(), 0755);
    WriteBytes(m_hosts, kOld);
  }
  ~FileEdit() override { fileedit::SetLockWaitForTesting(std::chrono::milliseconds(0)); }

  std::string Identity(const std::string& path) const {
    const auto st = testsupport::StatOf(path);
    return std::to_string(st->st_dev) + "-" + std::to_string(st->st_ino);
  }

  TempDir m_dir;
  std::string m_etc = m_dir / "etc";
  std::string m_hosts = m_dir / "etc/hosts";
  std::string m_state = m_dir / "state";
  fileedit::StateFolders m_folders{{m_state}};
};

// What a killed edit left is settled before anything reads the file: a new content that was still
// on its way in by a rename goes (the file is whole), and a journal of the file is written into it
// again. A journal of another file changes nothing here.
TEST_F(FileEdit, BeginSettlesWhatAKilledEditLeft) {
  struct Case {
    const char* name;
    bool journalOfThisFile;
    std::string hostsAfter;
  };
  const std::string mix = kNew + kOld.substr(kNew.size() - 4);
  for (const Case& c : {Case{"NewContentBeside", false, mix}, Case{"Journal", true, kNew}}) {
    WriteBytes(m_hosts, mix);
    WriteBytes(m_etc + "/other", "");
    WriteBytes(m_etc + "/.hosts.cb-new", kNew, 0600);
    mkdir(m_state.c_str(), 0700);
    const std::string journal =
        m_state + "/journal-" + Identity(c.journalOfThisFile ? m_hosts : m_etc + "/other");
    WriteBytes(journal, kNew, 0600);
    fileedit::Edit edit;
    ASSERT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok()) << c.name;
    EXPECT_EQ(ReadBytes(m_hosts), c.hostsAfter) << c.name;
    EXPECT_EQ(NamesIn(m_etc), (std::vector<std::string>{"hosts", "other"})) << c.name;
    EXPECT_EQ(testsupport::StatOf(journal).has_value(), !c.journalOfThisFile) << c.name;
    unlink(journal.c_str());
  }
}

TEST_F(FileEdit, ReplaceRefusesAFileThatChangedSinceTheEditBegan) {
  fileedit::Edit edit;
  ASSERT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok());
  {
    std::FILE* other = std::fopen(m_hosts.c_str(), "a");
    std::fputs("10.0.0.3 late.lan\n", other);
    std::fclose(other);
  }
  Content content(m_dir, kNew);
  EXPECT_TRUE(edit.Replace(content.fd()).changed());
  edit.End();
  EXPECT_EQ(ReadBytes(m_hosts), kOld + "10.0.0.3 late.lan\n");

  // A new edit that reads the file as it is now goes through.
  ASSERT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok());
  EXPECT_TRUE(edit.Replace(content.fd()).ok());
  edit.End();
  EXPECT_EQ(ReadBytes(m_hosts), kNew);
  EXPECT_EQ(NamesIn(m_etc), std::vector<std::string>{"hosts"});
}

TEST_F(FileEdit, AFailureSaysWhatFailedOnWhichFile) {
  WriteBytes(m_hosts, kOld, 0444);
  fileedit::Edit edit;
  ASSERT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok());
  Content content(m_dir, kNew);
  const fileedit::Result replaced = edit.Replace(content.fd());
  ASSERT_TRUE(replaced.failed());
  EXPECT_EQ(replaced.failure().path, m_hosts);
  EXPECT_EQ(replaced.failure().error, EACCES);
  EXPECT_EQ(replaced.failure().Describe(), m_hosts + ": replace the content of: Permission denied");
  edit.End();
  EXPECT_EQ(ReadBytes(m_hosts), kOld);

  const fileedit::Result missing = edit.Begin(m_dir / "missing/hosts", m_folders, fileedit::Access::kWrite);
  ASSERT_TRUE(missing.failed());
  EXPECT_EQ(missing.failure().Describe(), m_dir / "missing" + ": open the folder: No such file or directory");
}

// A missing hosts file (a link whose target is gone) is created rw-r--r--: under umask 0 the
// system's mode for new files would let every user write it.
TEST_F(FileEdit, AppendCreatesAMissingTargetWithMode0644WhateverTheUmask) {
  for (const mode_t mask : {0000, 0077}) {
    unlink((m_dir / "real-hosts").c_str());
    unlink(m_hosts.c_str());
    ASSERT_EQ(symlink((m_dir / "real-hosts").c_str(), m_hosts.c_str()), 0);
    const mode_t old = umask(mask);
    fileedit::Edit edit;
    const bool begun = edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok();
    const bool appended = begun && edit.Append(kNew).ok();
    umask(old);
    EXPECT_TRUE(appended) << mask;
    EXPECT_EQ(ReadBytes(m_dir / "real-hosts"), kNew) << mask;
    EXPECT_EQ(ModeOf(m_dir / "real-hosts"), 0644u) << mask;
  }
}

// The lock lives in the program's state folder, which only its own user may write, and nothing of
// it appears beside the file.
TEST_F(FileEdit, TheLockIsAFileOnlyTheProgramsUserCanOpen) {
  fileedit::Edit edit;
  ASSERT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok());
  EXPECT_EQ(ModeOf(m_state), 0700u);
  EXPECT_EQ(ModeOf(m_state + "/lock"), 0600u);
  EXPECT_EQ(testsupport::StatOf(m_state + "/lock")->st_uid, geteuid());
  EXPECT_EQ(NamesIn(m_etc), std::vector<std::string>{"hosts"});
}

// A state folder that another user may write is refused: whoever can write there could take the
// lock first or put in a journal of their own.
TEST_F(FileEdit, AStateFolderOthersMayWriteIsRefused) {
  ASSERT_EQ(mkdir(m_state.c_str(), 0700), 0);
  ASSERT_EQ(chmod(m_state.c_str(), 0777), 0);
  fileedit::Edit edit;
  const fileedit::Result begun = edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite);
  ASSERT_TRUE(begun.failed());
  EXPECT_EQ(begun.failure().path, m_state);
  EXPECT_EQ(begun.failure().error, EPERM);
  // Reading needs no lock.
  EXPECT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kRead).ok());
}

// A read creates nothing; where the state folder cannot be had it reads without the lock.
TEST_F(FileEdit, AReadCreatesNoStateFolder) {
  fileedit::Edit edit;
  EXPECT_TRUE(edit.Begin(m_hosts, m_folders, fileedit::Access::kRead).ok());
  EXPECT_FALSE(testsupport::StatOf(m_state));
}

// A file with a second name is rewritten in place, under a write lease: while it is held, no other
// program can open the file, so nothing it appends can fall between the last look at the file and
// the rewrite. Here an edit has begun on such a file, which another program (`m_writer`) has open
// for appending, as echo line >> hosts has.
class FileEditInPlace : public FileEdit {
 protected:
  void SetUp() override {
    ASSERT_EQ(link(m_hosts.c_str(), (m_etc + "/hosts.link").c_str()), 0);
    ASSERT_TRUE(m_edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok());
    m_writer = open(m_hosts.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(m_writer, 0);
  }
  ~FileEditInPlace() override {
    fileedit::SetBeforeInstallForTesting(nullptr);
    if (m_writer >= 0) close(m_writer);
  }

  fileedit::Edit m_edit;
  int m_writer = -1;
};

// The writer closes the file soon: it is waited for, so that the rewrite holds the lease.
TEST_F(FileEditInPlace, AWriterThatClosesSoonIsWaitedFor) {
  std::fflush(nullptr);
  const pid_t child = fork();  // keeps the writer open a while longer than the edit waits for readers
  if (child == 0) {
    usleep(200 * 1000);
    _exit(0);
  }
  close(std::exchange(m_writer, -1));
  bool othersHeldOff = false;
  fileedit::SetBeforeInstallForTesting([&] {
    const int other = open(m_hosts.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    othersHeldOff = other < 0 && errno == EWOULDBLOCK;
    if (other >= 0) close(other);
  });
  Content content(m_dir, kNew);
  EXPECT_TRUE(m_edit.Replace(content.fd()).ok());
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(othersHeldOff);
  EXPECT_EQ(ReadBytes(m_hosts), kNew);
}

// A writer that keeps the file open longer is waited for a bounded time only; the rewrite then goes
// on without the lease, and a line appended meanwhile stays behind the new content.
TEST_F(FileEditInPlace, ALineAppendedDuringARewriteWithoutTheLeaseStays) {
  const std::string line = "10.0.0.3 late.lan\n";
  bool appended = false;
  fileedit::SetBeforeInstallForTesting(
      [&] { appended = write(m_writer, line.data(), line.size()) == static_cast<ssize_t>(line.size()); });
  Content content(m_dir, kNew);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(m_edit.Replace(content.fd()).ok());
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(appended);
  EXPECT_EQ(ReadBytes(m_hosts), kNew + line);
  EXPECT_EQ(ReadBytes(m_etc + "/hosts.link"), kNew + line);
  EXPECT_LT(took, std::chrono::seconds(3));
}

// Another edit that keeps the lock is waited for a bounded time only; then the edit fails and
// changes nothing.
TEST_F(FileEdit, AnEditThatKeepsTheLockIsWaitedForABoundedTime) {
  {
    fileedit::Edit first;
    ASSERT_TRUE(first.Begin(m_hosts, m_folders, fileedit::Access::kWrite).ok());
  }
  const int held = open((m_state + "/lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  fileedit::SetLockWaitForTesting(std::chrono::milliseconds(200));

  const auto start = std::chrono::steady_clock::now();
  fileedit::Edit edit;
  const fileedit::Result begun = edit.Begin(m_hosts, m_folders, fileedit::Access::kWrite);
  const auto waited = std::chrono::steady_clock::now() - start;
  close(held);
  ASSERT_TRUE(begun.failed());
  EXPECT_EQ(begun.failure().path, m_state + "/lock");
  EXPECT_EQ(begun.failure().error, EWOULDBLOCK);
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(ReadBytes(m_hosts), kOld);
}

}  // namespace
