// The desktop start-up: the clear failure without a display, and the elevation through pkexec as
// seen by a normal user (nobody), with the real pkexec (which cannot elevate here: no polkit) and
// with stand-ins that refuse or let it run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "x_server_fixture.h"

namespace {

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

std::vector<std::string> asNobody(std::vector<std::string> command) {
  std::vector<std::string> full = kAsNobody;
  full.insert(full.end(), command.begin(), command.end());
  return full;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_server.display().empty()) << "Xvfb did not start";
    ASSERT_EQ(::geteuid(), 0u) << "these tests start the program as another user";
    m_probe = m_dir.copyExecutable(STARTUP_PROBE);
    ASSERT_FALSE(m_probe.empty());
  }

  // A stand-in pkexec on PATH, written as a shell script body.
  void fakePkexec(const std::string& body) {
    const std::string path = m_dir.path() + "/pkexec";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  }
  std::string pathWithFake() const { return m_dir.path() + ":/usr/bin:/bin"; }

  e2e::XvfbServer m_server;
  e2e::SharedTempDir m_dir;
  std::string m_probe;  // a copy that the user nobody may run
};

TEST_F(StartupTest, WithoutDisplayItSaysSoAndFails) {
  const auto unset = e2e::RunProcess({STARTUP_PROBE}, {{"DISPLAY", std::nullopt}});
  EXPECT_NE(unset.exitStatus, 0);
  EXPECT_NE(unset.err.find("DISPLAY"), std::string::npos) << unset.err;
  EXPECT_EQ(unset.out.find("running"), std::string::npos);

  const auto unreachable = e2e::RunProcess({STARTUP_PROBE}, {{"DISPLAY", ":4711"}});
  EXPECT_NE(unreachable.exitStatus, 0);
  EXPECT_NE(unreachable.err.find("DISPLAY=\":4711\""), std::string::npos) << unreachable.err;
  EXPECT_EQ(unreachable.out.find("running"), std::string::npos);
}

TEST_F(StartupTest, RootRunsWithoutAskingForRights) {
  const auto run = e2e::RunProcess({STARTUP_PROBE}, {{"DISPLAY", m_server.display()}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("running as uid 0"), std::string::npos) << run.out;
}

TEST_F(StartupTest, NormalUserWhomPkexecCannotElevateIsRefusedWithAMessage) {
  // The real pkexec: no polkit authority answers here, so it cannot elevate.
  const auto run = e2e::RunProcess(asNobody({m_probe}), {{"DISPLAY", m_server.display()}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.out.find("running"), std::string::npos) << "started without the rights";
  EXPECT_NE(run.err.find("administrator"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("pkexec"), std::string::npos) << run.err;
}

TEST_F(StartupTest, DismissedAuthenticationIsRefusedWithPkexecsStatus) {
  fakePkexec("exit 126");
  const auto run =
      e2e::RunProcess(asNobody({m_probe}), {{"DISPLAY", m_server.display()}, {"PATH", pathWithFake()}});
  EXPECT_EQ(run.exitStatus, 126);
  EXPECT_EQ(run.out.find("running"), std::string::npos);
  EXPECT_NE(run.err.find("pkexec exit status 126"), std::string::npos) << run.err;
}

TEST_F(StartupTest, RelaunchNamesTheProgramAndTheCopyTakesTheDisplayFromTheUsersCopy) {
  // The stand-in records how it was asked, then runs the command as the real one does, in a
  // cleared environment and marked with PKEXEC_UID, but without becoming root, so that the copy
  // itself refuses to go on. It reaches the refusal only if it opened the display, which it can
  // only have taken from the copy that asked.
  const std::string log = m_dir.path() + "/args";
  std::ofstream{log};
  ::chmod(log.c_str(), 0666);  // the stand-in runs as nobody
  fakePkexec("echo \"$@\" > " + log + "\necho \"$DISPLAY $XAUTHORITY\" >> " + log +
             "\nexec env -i PKEXEC_UID=$(id -u) \"$@\"");
  const auto run = e2e::RunProcess(
      asNobody({m_probe}),
      {{"DISPLAY", m_server.display()}, {"XAUTHORITY", "/tmp/xauth-test"}, {"PATH", pathWithFake()}});
  std::ifstream in(log);
  std::string args, environment;
  std::getline(in, args);
  std::getline(in, environment);
  // pkexec is asked to run the program itself, so that its prompt names the program (an installed
  // action's prompt, or the generic one), never env(1) or another helper.
  EXPECT_EQ(args, std::filesystem::canonical(m_probe).string());
  // pkexec itself keeps these for an installed action that allows it.
  EXPECT_EQ(environment, m_server.display() + " /tmp/xauth-test");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out.find("running"), std::string::npos);
  EXPECT_EQ(run.err.find("DISPLAY"), std::string::npos) << "the copy had no display: " << run.err;
  EXPECT_NE(run.err.find("started through pkexec but is not running as root"), std::string::npos) << run.err;
}

// Through the installed action, the copy's X authority is the one named in XAUTHORITY; where none is
// named, the user's ~/.Xauthority when it can be read (root's environment would not find it), else
// none at all.
TEST_F(StartupTest, InstalledActionGetsTheNamedXAuthorityElseTheOneInTheHomeFolder) {
  const std::string self = std::filesystem::canonical(m_probe).string();
  const std::string actions = m_dir.path() + "/actions";
  std::filesystem::create_directory(actions);
  std::ofstream(actions + "/probe.policy")
      << "<policyconfig><action id=\"test.probe\"><annotate key=\"org.freedesktop.policykit.exec.path\">"
      << self << "</annotate></action></policyconfig>\n";
  const std::string withFile = m_dir.path() + "/home-with";
  const std::string withoutFile = m_dir.path() + "/home-without";
  for (const std::string& home : {withFile, withoutFile}) {
    std::filesystem::create_directory(home);
    ::chmod(home.c_str(), 0755);
  }
  std::ofstream(withFile + "/.Xauthority") << "cookie";
  ::chmod((withFile + "/.Xauthority").c_str(), 0644);
  const std::string log = m_dir.path() + "/environment";
  fakePkexec("echo \"[$XAUTHORITY]\" > " + log + "\nexit 126");

  const struct {
    const char* name;
    std::optional<std::string> named;
    std::string home;
    std::string expected;
  } cases[] = {
      {"named, with a home file", "/tmp/xauth-test", withFile, "[/tmp/xauth-test]"},
      {"unset, with a home file", std::nullopt, withFile, "[" + withFile + "/.Xauthority]"},
      {"empty, with a home file", "", withFile, "[" + withFile + "/.Xauthority]"},
      {"unset, without a home file", std::nullopt, withoutFile, "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream{log};
    ::chmod(log.c_str(), 0666);  // the stand-in runs as nobody
    const auto run = e2e::RunProcess(asNobody({m_probe}), {{"DISPLAY", m_server.display()},
                                                           {"XAUTHORITY", c.named},
                                                           {"HOME", c.home},
                                                           {"PATH", pathWithFake()},
                                                           {"STARTUP_PROBE_POLKIT_ACTIONS", actions}});
    EXPECT_EQ(run.exitStatus, 126) << run.err;
    std::string seen;
    std::getline(std::ifstream(log), seen);
    EXPECT_EQ(seen, c.expected);
  }
}

}  // namespace
