/*
 * Checks the calls that hand back the system folder, the temp folder and a newly created temp
 * file. The two folder calls share one contract: on success they return the length without the
 * NUL, and when the buffer is too small they return the size needed with the NUL and write
 * nothing. The temp file call treats its buffer as both input and output: the starting name goes
 * in, and the name really created comes back in the same place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/kernel/kernel.h"
#include "tests/unit/kernel/test_support.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(KernelPaths, WindowsDirectoryIsTheSystemRootOrTheTestRoot) {
  char buffer[256];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "/");

  // The override holds for later calls until nullptr clears it. The checks up to there are
  // EXPECTs, which carry on after a failure, so the reset is still reached. The 13 is the 12
  // characters given plus the added slash.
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
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 1), 2u);
  EXPECT_EQ(buffer[0], 'z');
  // Exact fit: nine characters and the NUL fill all ten bytes, so the return value switches from
  // size needed to length written.
  EXPECT_EQ(GetTempPathA(10, buffer), 9u);
  EXPECT_STREQ(buffer, "/var/tmp/");
}

TEST(KernelPaths, NewTempFileIsFreshEvenWhenItsNameIsPlanted) {
  TempDir dir;
  const std::string victim = dir / "victim";
  testsupport::WriteBytes(victim, "keep me\n");
  // What another user could place in a shared folder: a link under the name we start from.
  ASSERT_EQ(symlink(victim.c_str(), (dir / "stmp_file_001").c_str()), 0);

  char path[512];
  std::snprintf(path, sizeof path, "%s", (dir / "stmp_file_001").c_str());
  FILE* fp = OpenNewTempFile(path, sizeof path);
  ASSERT_NE(fp, nullptr);
  std::fputs("fresh\n", fp);
  std::fclose(fp);

  const std::string name = path;
  EXPECT_EQ(name.rfind(dir / "stmp_file_001.", 0), 0u) << name;
  // The created name is the starting name, a dot and six more characters.
  EXPECT_EQ(name.size(), (dir / "stmp_file_001.").size() + 6);
  EXPECT_EQ(testsupport::ModeOf(name), 0600u);
  EXPECT_EQ(testsupport::ReadBytes(name), "fresh\n");
  EXPECT_EQ(testsupport::ReadBytes(victim), "keep me\n");

  char first[512];
  std::snprintf(first, sizeof first, "%s", (dir / "stmp_file_001").c_str());
  FILE* second = OpenNewTempFile(first, sizeof first);
  ASSERT_NE(second, nullptr);
  std::fclose(second);
  EXPECT_STRNE(first, path);
}

TEST(KernelPaths, NewTempFileFailsInAMissingFolderOrAShortBuffer) {
  TempDir dir;
  char path[512];
  std::snprintf(path, sizeof path, "%s", (dir / "missing/stmp_file_001").c_str());
  EXPECT_EQ(OpenNewTempFile(path, sizeof path), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // The 14 characters and NUL fit in 16 bytes, but a seven-character suffix would need 22.
  char tight[16] = "/tmp/stmp_file";  // no room for the random part
  EXPECT_EQ(OpenNewTempFile(tight, sizeof tight), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(tight, "/tmp/stmp_file");
}
