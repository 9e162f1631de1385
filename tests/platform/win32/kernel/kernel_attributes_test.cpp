/*
 * Checks how the Windows read-only attribute maps to POSIX mode bits in both directions, and when
 * DeleteFileA refuses a name. The tests create files with chosen modes in a fresh temporary
 * folder, make the Win32 call, and compare its result and last error with the mode or names left
 * on disk. The ownership test needs root, because it forks a child that gives up its privileges
 * before the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/win32/kernel/kernel.h"
#include "tests/support/file_support.h"

using testsupport::ModeOf;
using testsupport::TempDir;

// One write bit for owner, group or others is enough to count as writable. Mode 0464 has only the
// group's bit (0464 & 0222 = 0020) and is still normal, while 0444 leaves 0.
TEST(KernelAttributes, ReadOnlyMeansNoWriteBitAtAll) {
  TempDir dir;
  struct Case {
    const char* name;
    bool folder;
    mode_t mode;
    DWORD expected;
  };
  const Case cases[] = {
      {"plain", false, 0644, FILE_ATTRIBUTE_NORMAL},
      {"owner-only-write", false, 0200, FILE_ATTRIBUTE_NORMAL},
      {"group-write-only", false, 0464, FILE_ATTRIBUTE_NORMAL},
      {"read-only", false, 0444, FILE_ATTRIBUTE_READONLY},
      {"no-access", false, 0000, FILE_ATTRIBUTE_READONLY},
      {"folder", true, 0755, FILE_ATTRIBUTE_DIRECTORY},
      {"read-only-folder", true, 0555, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    if (c.folder) {
      ASSERT_EQ(mkdir(path.c_str(), c.mode), 0);
      // mkdir filters its mode through the umask, so chmod sets the exact bits.
      chmod(path.c_str(), c.mode);
    } else {
      testsupport::WriteBytes(path, "x", c.mode);
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), c.expected) << c.name;
  }
  // A symbolic link reports what it points at.
  ASSERT_EQ(symlink((dir / "read-only").c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(GetFileAttributesA((dir / "link").c_str()), FILE_ATTRIBUTE_READONLY);
}

TEST(KernelAttributes, QueryFailuresReportTheWindowsErrors) {
  TempDir dir;
  testsupport::WriteBytes(dir / "file", "x");
  EXPECT_EQ(GetFileAttributesA((dir / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The parent here is a regular file, so the path itself is wrong, unlike a missing last name in
  // an existing folder.
  EXPECT_EQ(GetFileAttributesA((dir / "file/below").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(KernelAttributes, SettingReadOnlyChangesOnlyWriteBits) {
  TempDir dir;
  struct Case {
    mode_t before;
    DWORD attributes;
    mode_t after;
  };
  // Read-only clears all three write bits, so 0755 becomes 0555. Clearing it gives back only the
  // owner's bit, and only if no write bit is set: 0440 becomes 0640, but 0604 stays.
  const Case cases[] = {
      {0644, FILE_ATTRIBUTE_READONLY, 0444}, {0666, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0444},
      {0755, FILE_ATTRIBUTE_READONLY, 0555}, {0444, FILE_ATTRIBUTE_READONLY, 0444},
      {0444, FILE_ATTRIBUTE_NORMAL, 0644},   {0440, 0, 0640},  // 0 is taken as "normal"
      {0664, FILE_ATTRIBUTE_NORMAL, 0664},   {0604, FILE_ATTRIBUTE_ARCHIVE, 0604},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "file";
    testsupport::WriteBytes(path, "x", c.before);
    EXPECT_EQ(SetFileAttributesA(path.c_str(), c.attributes), TRUE) << std::oct << c.before;
    EXPECT_EQ(ModeOf(path), c.after) << std::oct << c.before << " with " << c.attributes;
  }
}

TEST(KernelAttributes, SettingFailsOnAMissingPathAndLeavesFoldersAlone) {
  TempDir dir;
  EXPECT_EQ(SetFileAttributesA((dir / "missing").c_str(), FILE_ATTRIBUTE_READONLY), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(testsupport::StatOf(dir / "missing"));

  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  EXPECT_EQ(SetFileAttributesA((dir / "folder").c_str(), FILE_ATTRIBUTE_READONLY), TRUE);
  EXPECT_EQ(ModeOf(dir / "folder"), 0755u);
}

TEST(KernelAttributes, SettingIsRefusedToSomeoneWhoMayNotChangeTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user on a file of ours";
  TempDir dir;
  // The other user must be able to reach the file, so that the refusal comes from ownership and
  // not from the folder.
  chmod(dir.path().c_str(), 0755);
  const std::string path = dir / "file";
  testsupport::WriteBytes(path, "x", 0644);
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 2
    // marks a failed setup, 1 a wrong answer.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const bool refused = SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) == FALSE &&
                         GetLastError() == ERROR_ACCESS_DENIED;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ModeOf(path), 0644u);
}

// POSIX unlink looks at the folder's permissions and not the file's, so the read-only refusal has
// to come from checking the file's own mode.
TEST(KernelDelete, DeletesNamesButRefusesReadOnlyFilesAndFolders) {
  TempDir dir;
  testsupport::WriteBytes(dir / "file", "x");
  testsupport::WriteBytes(dir / "read-only", "x", 0444);
  testsupport::WriteBytes(dir / "target", "x");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);

  struct Case {
    const char* name;
    BOOL result;
    DWORD error;
  };
  const Case cases[] = {
      {"file", TRUE, ERROR_SUCCESS},
      {"link", TRUE, ERROR_SUCCESS},
      {"missing", FALSE, ERROR_FILE_NOT_FOUND},
      {"read-only", FALSE, ERROR_ACCESS_DENIED},
      {"folder", FALSE, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a success must leave no error and a failure cannot pass on an old
    // one.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(DeleteFileA((dir / c.name).c_str()), c.result) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The link's target is still listed: deleting a link removes only the link.
  EXPECT_EQ(testsupport::NamesIn(dir.path()), (std::vector<std::string>{"folder", "read-only", "target"}));
}
