/*
 * Checks the functions that report the Windows and temporary folders, and the one that opens a
 * temporary file with no name of its own. The folder functions share one size rule: success
 * returns the length without the NUL, while a buffer that is too small gets the length with it.
 * Results depend on process-wide state, the TMPDIR variable and the root set for testing, so a
 * test that sets the root has to clear it again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_testing.h"
#include "tests/support/file_support.h"

using testsupport::NamesIn;
using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(KernelPaths, WindowsDirectoryIsTheSystemRootOrTheTestRoot) {
  char buffer[256];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "/");

  platform::kernel::SetSystemRootForTesting("/tmp/cb_root");
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 13u);
  EXPECT_STREQ(buffer, "/tmp/cb_root/");
  platform::kernel::SetSystemRootForTesting(nullptr);
  GetWindowsDirectoryA(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "/");
}

TEST(KernelPaths, TempPathComesFromTmpdirAndEndsWithASeparator) {
  struct Case {
    const char* tmpdir;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/scratch/", "/scratch/"}};
  for (const Case& c : cases) {
    ScopedEnv env("TMPDIR", c.tmpdir);
    char buffer[512];
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), std::strlen(c.expected))
        << (c.tmpdir ? c.tmpdir : "(unset)");
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(KernelPaths, ShortBufferGetsTheSizeNeededAndIsLeftAlone) {
  ScopedEnv env("TMPDIR", "/var/tmp");
  char buffer[10];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(GetTempPathA(9, buffer), 10u);  // "/var/tmp/" and its NUL
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'z'));
  // Even "/" takes two bytes with its NUL, so a size of 1 fails.
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 1), 2u);
  EXPECT_EQ(buffer[0], 'z');
  EXPECT_EQ(GetTempPathA(10, buffer), 9u);
  EXPECT_STREQ(buffer, "/var/tmp/");
}

TEST(KernelPaths, NewTempFileHasNoNameThatCouldBePlantedSwappedOrLeftBehind) {
  TempDir dir;
  const std::string victim = dir / "victim";
  testsupport::WriteBytes(victim, "keep me\n");
  // What another user could place in a shared folder: a link under the name we start from.
  ASSERT_EQ(symlink(victim.c_str(), (dir / "stmp_file_001").c_str()), 0);

  FILE* fp = OpenNewTempFile((dir / "stmp_file_001").c_str());
  ASSERT_NE(fp, nullptr);
  std::fputs("fresh\n", fp);
  ASSERT_EQ(std::fflush(fp), 0);
  // Listed while the stream is still open: only the link and its target show, so the new file has
  // no entry here.
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"stmp_file_001", "victim"}));
  char back[16] = {};
  // Reads through the descriptor from offset 0, which finds the text only because fflush moved it
  // out of the stdio buffer.
  EXPECT_EQ(pread(fileno(fp), back, sizeof back, 0), 6);
  EXPECT_STREQ(back, "fresh\n");
  struct stat st {};
  ASSERT_EQ(fstat(fileno(fp), &st), 0);
  // The mask keeps the setuid, setgid and sticky bits, so none of those may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::fclose(fp);
  EXPECT_EQ(testsupport::ReadBytes(victim), "keep me\n");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"stmp_file_001", "victim"}));
}

TEST(KernelPaths, NewTempFileFailsInAMissingFolder) {
  TempDir dir;
  EXPECT_EQ(OpenNewTempFile((dir / "missing/stmp_file_001").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenNewTempFile(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
