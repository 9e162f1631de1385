/*
 * Checks that CopyFileA replaces a file's content while its mode, owner, links and extended
 * attributes survive, and that a failed copy leaves the old content in place. A table covers the
 * plain outcomes. Separate tests cover open readers, symbolic links, mount points, unwritable
 * folders and full disks. Folder listings after the copy reveal any temporary file left behind.
 * Tests that mount something run their body through RunWithPrivateMounts, report with CHILD_CHECK
 * and a return code, and skip where such mounts are not permitted.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "tests/support/file_support.h"

using testsupport::ModeOf;
using testsupport::NamesIn;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

const std::string kOld = "127.0.0.1 localhost\n10.0.0.2 nas.lan\n";
// This is shorter than the old text and equal to its first line, so a rewrite that forgot to cut
// the file would leave the second line behind and fail.
const std::string kNew = "127.0.0.1 localhost\n";

struct CopyCase {
  const char* name;
  bool sourceExists;
  mode_t sourceMode;
  std::optional<mode_t> targetMode;  // no value: no target before the copy; 0 with folder: a folder
  bool targetIsFolder;
  BOOL failIfExists;
  BOOL result;
  DWORD error;
  // Without a value the content and mode checks are skipped, as for a target that is a folder.
  std::optional<std::string> targetAfter;
  mode_t modeAfter;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of CopyCase.
// Failures then show the case name instead of raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class KernelCopyCases : public testing::TestWithParam<CopyCase> {};

TEST_P(KernelCopyCases, LeavesTheTargetWholeAndNoTemporaryBehind) {
  const CopyCase& c = GetParam();
  TempDir dir;
  const std::string source = dir / "source";
  const std::string target = dir / "target";
  if (c.sourceExists) WriteBytes(source, kNew, c.sourceMode);
  if (c.targetIsFolder) {
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  } else if (c.targetMode) {
    WriteBytes(target, kOld, *c.targetMode);
  }

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CopyFileA(source.c_str(), target.c_str(), c.failIfExists), c.result);
  EXPECT_EQ(GetLastError(), c.error);
  if (c.targetAfter) {
    EXPECT_EQ(ReadBytes(target), *c.targetAfter);
    EXPECT_EQ(ModeOf(target), c.modeAfter);
  }
  std::vector<std::string> expected;
  if (c.sourceExists) expected.push_back("source");
  // A target is expected if one existed before or if the copy succeeded. Any further name in the
  // folder fails the comparison.
  if (c.targetIsFolder || c.targetMode || c.result) expected.push_back("target");
  EXPECT_EQ(NamesIn(dir.path()), expected);
}

// The source and target modes differ in the first case, 0600 over 0640, to show that an existing
// target keeps its own mode. A new target takes the source's.
INSTANTIATE_TEST_SUITE_P(Copy, KernelCopyCases,
                         testing::Values(CopyCase{"ReplacesAndKeepsTheTargetMode", true, 0600, 0640, false,
                                                  FALSE, TRUE, ERROR_SUCCESS, kNew, 0640},
                                         CopyCase{"CreatesWithTheSourceMode", true, 0604, std::nullopt, false,
                                                  FALSE, TRUE, ERROR_SUCCESS, kNew, 0604},
                                         CopyCase{"MissingSource", false, 0, 0644, false, FALSE, FALSE,
                                                  ERROR_FILE_NOT_FOUND, kOld, 0644},
                                         CopyCase{"ReadOnlyTargetIsRefused", true, 0644, 0444, false, FALSE,
                                                  FALSE, ERROR_ACCESS_DENIED, kOld, 0444},
                                         CopyCase{"FailIfExistsKeepsTheTarget", true, 0644, 0644, false, TRUE,
                                                  FALSE, ERROR_FILE_EXISTS, kOld, 0644},
                                         CopyCase{"FailIfExistsCreates", true, 0644, std::nullopt, false,
                                                  TRUE, TRUE, ERROR_SUCCESS, kNew, 0644},
                                         CopyCase{"FolderTargetIsRefused", true, 0644, std::nullopt, true,
                                                  FALSE, FALSE, ERROR_ACCESS_DENIED, std::nullopt, 0}),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

TEST(KernelCopy, AReaderOfTheOldFileSeesItWhole) {
  TempDir dir;
  WriteBytes(dir / "target", kOld);
  WriteBytes(dir / "source", kNew);
  // The descriptor stays on the old file. It can still read the old text only if the copy put a
  // new file under the name, since a rewrite in place would change what it sees.
  const int reader = open((dir / "target").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "target").c_str(), FALSE), TRUE);
  // The 16 spare bytes would reveal content longer than expected; the string is then cut to what
  // was read.
  std::string seen(kOld.size() + 16, '\0');
  seen.resize(static_cast<std::size_t>(pread(reader, seen.data(), seen.size(), 0)));
  close(reader);
  EXPECT_EQ(seen, kOld);
  EXPECT_EQ(ReadBytes(dir / "target"), kNew);
}

TEST(KernelCopy, ASymbolicLinkStaysALinkAndItsTargetGetsTheContent) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "etc").c_str(), 0755), 0);
  WriteBytes(dir / "etc/real", kOld, 0640);
  // Two hops, both relative to the folder of the link that names them.
  ASSERT_EQ(symlink("etc/middle", (dir / "hosts").c_str()), 0);
  // The chain runs from hosts to etc/middle and, relative to etc, on to etc/real, so the content
  // must arrive there.
  ASSERT_EQ(symlink("real", (dir / "etc/middle").c_str()), 0);
  WriteBytes(dir / "source", kNew);

  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "hosts").c_str(), FALSE), TRUE);
  EXPECT_TRUE(S_ISLNK(testsupport::StatOf(dir / "hosts")->st_mode));
  EXPECT_TRUE(S_ISLNK(testsupport::StatOf(dir / "etc/middle")->st_mode));
  EXPECT_EQ(ReadBytes(dir / "etc/real"), kNew);
  EXPECT_EQ(ModeOf(dir / "etc/real"), 0640u);
  // This folder is listed because a temporary file would be made next to the real file, not next
  // to the first link.
  EXPECT_EQ(NamesIn(dir / "etc"), (std::vector<std::string>{"middle", "real"}));
}

TEST(KernelCopy, KeepsTheTargetsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the target another owner";
  TempDir dir;
  WriteBytes(dir / "target", kOld, 0664);
  ASSERT_EQ(chown((dir / "target").c_str(), 65534, 65534), 0);
  // The source belongs to root and has mode 0600, so neither its owner nor its mode may show up on
  // the target.
  WriteBytes(dir / "source", kNew, 0600);

  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "target").c_str(), FALSE), TRUE);
  const auto st = testsupport::StatOf(dir / "target");
  EXPECT_EQ(st->st_uid, 65534u);
  EXPECT_EQ(st->st_gid, 65534u);
  EXPECT_EQ(st->st_mode & 07777, 0664u);
  EXPECT_EQ(ReadBytes(dir / "target"), kNew);
}

TEST(KernelCopy, ABindMountedTargetIsRewrittenInPlace) {
  TempDir dir;
  WriteBytes(dir / "outside", kOld, 0640);
  // A bind mount needs an existing file to cover. Once covered, the name cannot be replaced by a
  // rename, which leaves writing through it as the only way.
  WriteBytes(dir / "hosts", "");
  WriteBytes(dir / "source", kNew);
  const int result = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(mount((dir / "outside").c_str(), (dir / "hosts").c_str(), nullptr, MS_BIND, nullptr) == 0);
    CHILD_CHECK(CopyFileA((dir / "source").c_str(), (dir / "hosts").c_str(), FALSE) == TRUE);
    CHILD_CHECK(ReadBytes(dir / "hosts") == kNew);
    return 0;
  });
  if (result == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(result, 0);
  // The file under the mount point got the content: it was rewritten, not replaced.
  EXPECT_EQ(ReadBytes(dir / "outside"), kNew);
  EXPECT_EQ(ModeOf(dir / "outside"), 0640u);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"hosts", "outside", "source"}));
}

TEST(KernelCopy, AFileInAFolderWeMayNotWriteInIsRewrittenInPlace) {
  TempDir dir;
  const std::string folder = dir / "etc";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // Everyone may write the file but not the folder, so no new file can be created beside it and
  // the content has to go into the existing one.
  WriteBytes(folder + "/hosts", kOld, 0666);
  WriteBytes(dir / "source", kNew, 0644);
  // The unprivileged child has to pass through the temporary folder to reach both files.
  chmod(dir.path().c_str(), 0755);
  const pid_t child = fork();
  if (child == 0) {
    // Root may write anywhere, so it acts as nobody here; anyone else just loses the folder.
    if (geteuid() == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    } else if (chmod(folder.c_str(), 0555) != 0) {
      _exit(2);
    }
    _exit(CopyFileA((dir / "source").c_str(), (folder + "/hosts").c_str(), FALSE) == TRUE ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(folder + "/hosts"), kNew);
  EXPECT_EQ(ModeOf(folder + "/hosts"), 0666u);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"hosts"});
}

TEST(KernelCopy, AFailedRewriteInPlacePutsTheOldContentBack) {
  TempDir dir;
  const std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  const std::string old(16 * 1024, 'o');
  WriteBytes(dir / "source", std::string(256 * 1024, 'n'));
  const int result = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(testsupport::MountSmallTmpfs(small, 64 * 1024));
    WriteBytes(small + "/hosts", old, 0644);
    // A mount point of its own (as a bind-mounted /etc/hosts is) must be rewritten in place, and
    // the 256 KiB do not fit in the 64 KiB of the file system.
    CHILD_CHECK(mount((small + "/hosts").c_str(), (small + "/hosts").c_str(), nullptr, MS_BIND, nullptr) ==
                0);
    CHILD_CHECK(CopyFileA((dir / "source").c_str(), (small + "/hosts").c_str(), FALSE) == FALSE);
    CHILD_CHECK(GetLastError() == ERROR_DISK_FULL);
    // All 16 KiB must be back, although the failed write had already used the file's space.
    CHILD_CHECK(ReadBytes(small + "/hosts") == old);
    CHILD_CHECK(NamesIn(small) == std::vector<std::string>{"hosts"});
    return 0;
  });
  if (result == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(result, 0);
}

TEST(KernelCopy, AFullDiskLeavesTheTargetAndNoSibling) {
  TempDir dir;
  const std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  WriteBytes(dir / "source", std::string(16 * 1024, 'n'));
  const int result = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(testsupport::MountSmallTmpfs(small, 64 * 1024));
    WriteBytes(small + "/hosts", kOld, 0644);
    // The target is written before the disk is filled, so it already has its space and only the
    // copy runs out.
    CHILD_CHECK(testsupport::FillUp(small));
    CHILD_CHECK(CopyFileA((dir / "source").c_str(), (small + "/hosts").c_str(), FALSE) == FALSE);
    CHILD_CHECK(GetLastError() == ERROR_DISK_FULL);
    CHILD_CHECK(ReadBytes(small + "/hosts") == kOld);
    // The filler comes from FillUp. The extra parentheses keep the comma in the braces from
    // splitting the macro's argument.
    CHILD_CHECK((NamesIn(small) == std::vector<std::string>{"filler", "hosts"}));
    return 0;
  });
  if (result == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(result, 0);
}

// CopyFileA keeps them too: a rename would give the other names of the file the old content and
// the new file the folder's default label.
TEST(KernelCopy, KeepsExtendedAttributesAndHardLinks) {
  TempDir dir;
  WriteBytes(dir / "hosts", kOld);
  WriteBytes(dir / "source", kNew);
  // The length 4 leaves out the terminator. The zeroed buffer used for reading supplies it for the
  // string comparison.
  if (setxattr((dir / "hosts").c_str(), "user.cb_note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user. attributes";
  }
  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "hosts").c_str(), FALSE), TRUE);
  char value[8] = {};
  EXPECT_EQ(getxattr((dir / "hosts").c_str(), "user.cb_note", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");

  // Both names now share one file, so the second copy shows under "linked" only if it is written
  // into that file and not renamed over "hosts".
  ASSERT_EQ(link((dir / "hosts").c_str(), (dir / "linked").c_str()), 0);
  WriteBytes(dir / "source", "10.0.0.9 other\n");
  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "hosts").c_str(), FALSE), TRUE);
  EXPECT_EQ(ReadBytes(dir / "linked"), "10.0.0.9 other\n");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"hosts", "linked", "source"}));
}
