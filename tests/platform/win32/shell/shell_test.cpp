/*
 * Tests opening an address in two halves. The ShellExecute tests put a recording launcher in place
 * of the real one and look at the request that is built: the command, and the user it should run
 * as. The ShellLaunch tests start real child processes, whose script reports through a file what
 * it was given. The launcher and the environment are process-wide, so both are set only for the
 * scope of a test or a table row.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/shell/shell.h"
#include "platform/win32/shell/shell_testing.h"
#include "tests/support/file_support.h"

using platform::shell::OpenRequest;
using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// ShellExecute returns a small integer dressed up as a handle: above 32 is success, the SE_ERR
// values lie below.
int ResultOf(HINSTANCE h) { return static_cast<int>(reinterpret_cast<INT_PTR>(h)); }

// Records the requests ShellExecuteA makes instead of starting a browser.
class RecordingLauncher {
 public:
  // The default of 42 is simply a success value that is easy to recognise. The callback captures
  // this object's address, which is why the class cannot be copied.
  explicit RecordingLauncher(int result = 42) {
    platform::shell::SetLauncherForTesting([this, result](const OpenRequest& request) {
      m_requests.push_back(request);
      return result;
    });
  }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;
  // Removes the callback while m_requests still exists; a later launch would otherwise write into
  // a dead object.
  ~RecordingLauncher() { platform::shell::SetLauncherForTesting(nullptr); }
  const std::vector<OpenRequest>& requests() const { return m_requests; }

 private:
  std::vector<OpenRequest> m_requests;
};

// Waits for a file that a detached child writes; the launch itself never waits for it.
std::string WaitForFile(const std::string& path) {
  // Waits for at most about five seconds, 500 times 10 ms. The final newline marks a complete
  // report, and a timeout returns an empty string that fails the caller's comparison.
  for (int i = 0; i < 500; ++i) {
    std::string text = testsupport::ReadBytes(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// An opener that reports its arguments, its user, its HOME and whether it can see a descriptor.
std::string WriteRecordingOpener(const TempDir& dir) {
  const std::string script = dir / "opener";
  // The first two arguments are the output path and the descriptor number; the rest is reported.
  // The text goes into a .part file that is then renamed, so the waiting test cannot read half a
  // line.
  testsupport::WriteBytes(script,
                          "#!/bin/sh\n"
                          "out=$1; shift\n"
                          "fd=$1; shift\n"
                          "seen=no; [ -e /proc/$$/fd/$fd ] && seen=yes\n"
                          "printf '%s|%s|%s|%s\\n' \"$*\" \"$(id -u)\" \"$HOME\" \"$seen\" > \"$out.part\"\n"
                          "mv \"$out.part\" \"$out\"\n",
                          0755);
  return script;
}

}  // namespace

TEST(ShellExecute, OpenHandsTheAddressToXdgOpen) {
  TempDir dir;
  testsupport::WriteBytes(dir / "page.html", "<p>");
  struct Case {
    const char* verb;
    const char* file;
    int result;
    const char* opened;  // nullptr: the opener is not started
  };
  const std::string localPage = dir / "page.html";
  const Case cases[] = {
      {"open", "http://www.quenfort.com/corvane-blocker-tool.php", 42,
       "http://www.quenfort.com/corvane-blocker-tool.php"},
      {nullptr, "https://example.org/a?b=c", 42, "https://example.org/a?b=c"},
      {"OPEN", "mailto:someone@example.org", 42, "mailto:someone@example.org"},
      {"open", "www.quenfort.com/download.php", 42, "http://www.quenfort.com/download.php"},
      {"open", "WWW.Example.org", 42, "http://WWW.Example.org"},
      {"open", localPage.c_str(), 42, localPage.c_str()},
      {"open", "quenfort.com/download.php", SE_ERR_FNF, nullptr},
      {"open", "", SE_ERR_FNF, nullptr},
      {"open", nullptr, SE_ERR_FNF, nullptr},
      {"print", "http://www.quenfort.com/", SE_ERR_NOASSOC, nullptr},
  };
  for (const Case& c : cases) {
    // A new recorder for each row, so the request count starts at zero.
    RecordingLauncher launcher;
    const int result = ResultOf(ShellExecuteA(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOWMINIMIZED));
    const std::string label = std::string(c.verb ? c.verb : "(null)") + " " + (c.file ? c.file : "(null)");
    EXPECT_EQ(result, c.result) << label;
    if (c.opened == nullptr) {
      EXPECT_TRUE(launcher.requests().empty()) << label;
    } else {
      ASSERT_EQ(launcher.requests().size(), 1u) << label;
      // The address is one element of the argument list, so no shell gets to split or interpret
      // it.
      EXPECT_EQ(launcher.requests()[0].argv, (std::vector<std::string>{"xdg-open", c.opened})) << label;
    }
  }
}

TEST(ShellExecute, TheLaunchersResultIsTheResult) {
  RecordingLauncher launcher(SE_ERR_NOASSOC);
  EXPECT_EQ(ResultOf(ShellExecuteA(nullptr, "open", "http://a.example/", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
}

TEST(ShellExecute, AnElevatedProgramOpensPagesAsTheUserWhoStartedIt) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* pkexecUid;
    const char* sudoUid;
    std::optional<unsigned> user;  // when we are root; otherwise we open as ourselves
  };
  // PKEXEC_UID goes before SUDO_UID when both are set. 0 would be root again and "12x" is not a
  // number, so neither causes a switch.
  const Case cases[] = {
      {"1000", nullptr, 1000u},         {nullptr, "1001", 1001u},     {"1000", "1001", 1000u},
      {nullptr, nullptr, std::nullopt}, {"0", nullptr, std::nullopt}, {"12x", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedEnv pkexec("PKEXEC_UID", c.pkexecUid);
    ScopedEnv sudo("SUDO_UID", c.sudoUid);
    RecordingLauncher launcher;
    ShellExecuteA(nullptr, "open", "http://a.example/", nullptr, nullptr, SW_SHOWNORMAL);
    ASSERT_EQ(launcher.requests().size(), 1u);
    const OpenRequest& request = launcher.requests()[0];
    const bool switched = root && c.user.has_value();
    EXPECT_EQ(request.switchUser, switched)
        << (c.pkexecUid ? c.pkexecUid : "-") << "/" << (c.sudoUid ? c.sudoUid : "-");
    // The user is read only when switched is true, which implies that the optional has a value.
    EXPECT_EQ(request.uid, switched ? *c.user : geteuid());
  }
}

TEST(ShellLaunch, StartsTheOpenerDetachedWithoutOurDescriptors) {
  TempDir dir;
  const std::string opener = WriteRecordingOpener(dir);
  const std::string out = dir / "out";
  // A plain fork and exec would pass this descriptor on, so the "no" at the end of the report
  // means that the launcher kept it from the child.
  const int privateFd = open(opener.c_str(), O_RDONLY);  // deliberately not close-on-exec
  ASSERT_GE(privateFd, 0);

  const int result = platform::shell::LaunchDetached(
      {{opener, out, std::to_string(privateFd), "http://a.example/x y"}, 0, false});
  close(privateFd);
  EXPECT_GT(result, 32);
  // The middle child has been reaped and the opener belongs to init: nothing of ours is left to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(WaitForFile(out), "http://a.example/x y|" + std::to_string(geteuid()) + "|" +
                                  (std::getenv("HOME") ? std::getenv("HOME") : "") + "|no\n");
}

TEST(ShellLaunch, SwitchesToTheRequestedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start a program as another user";
  TempDir dir;
  // The script runs as user 65534 and has to create its report in this folder, which belongs to
  // root.
  chmod(dir.path().c_str(), 0777);
  const std::string opener = WriteRecordingOpener(dir);
  const std::string out = dir / "out";
  EXPECT_GT(platform::shell::LaunchDetached({{opener, out, "999", "http://a.example/"}, 65534, true}), 32);
  // HOME has to come from the password entry of the new user, not from root's environment.
  EXPECT_EQ(WaitForFile(out), "http://a.example/|65534|" + std::string(getpwuid(65534)->pw_dir) + "|no\n");
}

TEST(ShellLaunch, ReportsAnOpenerThatCannotStart) {
  TempDir dir;
  testsupport::WriteBytes(dir / "broken", "#!/nonexistent/interpreter\n", 0755);
  testsupport::WriteBytes(dir / "not-executable", "#!/bin/sh\n", 0644);
  // The search sees this folder alone, so an xdg-open installed on the machine cannot be found.
  ScopedEnv path("PATH", dir.path().c_str());
  struct Case {
    const char* program;
    int result;
  };
  const Case cases[] = {
      {"xdg-open", SE_ERR_NOASSOC},        // not installed on this PATH
      {"not-executable", SE_ERR_NOASSOC},  // found, but not a program
      {"broken", SE_ERR_FNF},              // exec fails in the child: its interpreter is missing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::shell::LaunchDetached({{c.program, "http://a.example/"}, 0, false}), c.result)
        << c.program;
  }
  // Failed launches must not leave a child behind either.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}
