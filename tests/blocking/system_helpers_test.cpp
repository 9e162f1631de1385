/*
 * Checks the read-only helpers against real files in a temporary folder, and the browser helper
 * against a test launcher. The file tests set permission bits, call a helper, then read the mode
 * back, so that the return value and the effect on disk are judged together. The launch test
 * records the request instead of starting a browser.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "blocking/SystemHelpers.h"
#include "platform/win32/shell/shell_testing.h"
#include "tests/support/file_support.h"

using testsupport::ModeOf;
using testsupport::TempDir;

TEST(SystemHelpers, IsFileReadOnlyOnlyForFiles) {
  TempDir dir;
  testsupport::WriteBytes(dir / "writable", "x", 0644);
  testsupport::WriteBytes(dir / "read-only", "x", 0444);
  ASSERT_EQ(mkdir((dir / "read-only-folder").c_str(), 0555), 0);
  struct Case {
    const char* name;
    BOOL expected;
  };
  for (const Case& c : {Case{"writable", FALSE}, Case{"read-only", TRUE}, Case{"read-only-folder", FALSE},
                        Case{"missing", FALSE}}) {
    EXPECT_EQ(IsFileReadOnly((dir / c.name).c_str()), c.expected) << c.name;
  }
}

TEST(SystemHelpers, SetFileReadOnlyChangesOnlyTheAttribute) {
  TempDir dir;
  struct Case {
    mode_t before;
    BOOL readOnly;
    mode_t after;
  };
  // Clearing gives back the owner's write bit alone: 0444 becomes 0644, not 0666. Cases that need
  // no change must still return TRUE.
  for (const Case& c :
       {Case{0644, TRUE, 0444}, Case{0444, TRUE, 0444}, Case{0444, FALSE, 0644}, Case{0640, FALSE, 0640}}) {
    const std::string path = dir / "file";
    testsupport::WriteBytes(path, "x", c.before);
    EXPECT_EQ(SetFileReadOnly(path.c_str(), c.readOnly), TRUE) << std::oct << c.before;
    EXPECT_EQ(ModeOf(path), c.after) << std::oct << c.before;
    EXPECT_EQ(IsFileReadOnly(path.c_str()), c.readOnly);
  }
}

TEST(SystemHelpers, SetFileReadOnlyFailsWithoutChangingAnything) {
  TempDir dir;
  EXPECT_EQ(SetFileReadOnly((dir / "missing").c_str(), TRUE), FALSE);
  EXPECT_FALSE(testsupport::StatOf(dir / "missing"));
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  EXPECT_EQ(SetFileReadOnly((dir / "folder").c_str(), TRUE), FALSE);
  EXPECT_EQ(ModeOf(dir / "folder"), 0755u);

  if (geteuid() != 0) return;  // the refused change needs another user's file
  // Lets the child's user search this folder, so that the refusal comes from the file's ownership
  // and not from the path lookup.
  chmod(dir.path().c_str(), 0755);
  testsupport::WriteBytes(dir / "roots", "x", 0644);
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, because setgid is no longer permitted once setuid has given up root.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // The child reports through its exit code, since a failed expectation there would not reach
    // the parent's results. _exit also skips destructors, so the folder stays for the parent.
    _exit(SetFileReadOnly((dir / "roots").c_str(), TRUE) == FALSE ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ModeOf(dir / "roots"), 0644u);
}

TEST(SystemHelpers, LaunchInternetExplorerOpensTheHelpPage) {
  std::vector<std::vector<std::string>> opened;
  platform::shell::SetLauncherForTesting([&](const platform::shell::OpenRequest& request) {
    opened.push_back(request.argv);
    return SE_ERR_NOASSOC;
  });
  const HINSTANCE result = LaunchInternetExplorer();
  // Removed before `opened`, which the lambda holds by reference, goes out of scope.
  platform::shell::SetLauncherForTesting(nullptr);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(result), SE_ERR_NOASSOC);
  EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{
                        {"xdg-open", "http://www.quenfort.com/corvane-blocker-tool.php"}}));
}
