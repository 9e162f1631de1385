// The relaunch through pkexec carries the user's proxy setting across: pkexec clears the
// environment, and the elevated program's HTTP client reads its proxy from it. The copy takes it
// from the copy that asked, never from its command line, where any user could read a proxy's
// password. A stand-in pkexec records how it was asked and runs the command in an empty
// environment, as the real one does, without becoming root (so the copy refuses to go on, and
// says at its end what it got). Only plain HTTP proxy values cross: root must not connect where the
// user could not, such as to a SOCKS proxy on a unix socket that only root may open.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "x_server_fixture.h"

namespace {

TEST(Relaunch, PkexecCopyGetsTheProxyVariables) {
  ASSERT_EQ(::geteuid(), 0u) << "the program runs as another user here";
  e2e::XvfbServer display;
  ASSERT_FALSE(display.display().empty()) << "Xvfb did not start";
  e2e::SharedTempDir dir;
  const std::string probe = dir.copyExecutable(RELAUNCH_PROBE);
  ASSERT_FALSE(probe.empty());
  const std::string log = dir.path() + "/args";
  std::ofstream{log};
  ::chmod(log.c_str(), 0666);
  const std::string pkexec = dir.path() + "/pkexec";
  std::ofstream(pkexec) << "#!/bin/sh\necho \"$@\" > " << log << "\nexec env -i PKEXEC_UID=$(id -u) \"$@\"\n";
  ::chmod(pkexec.c_str(), 0755);

  const std::map<std::string, std::optional<std::string>> env = {
      {"DISPLAY", display.display()},
      {"PATH", dir.path() + ":/usr/bin:/bin"},
      {"XAUTHORITY", std::nullopt},
      {"http_proxy", "http://proxy.lan:3128"},
      {"HTTP_PROXY", "http://PROXY.LAN:3128"},
      {"https_proxy", "secure.lan:3129"},
      {"HTTPS_PROXY", std::nullopt},
      {"no_proxy", "localhost,.lan"},
      {"NO_PROXY", "LOCALHOST"},
      {"all_proxy", "socks5h://localhost/run/root-only/socks.sock"},
      {"ALL_PROXY", std::nullopt}};
  const e2e::ProcessResult run =
      e2e::RunProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", probe}, env);

  std::string args;
  std::getline(std::ifstream(log), args);
  const auto timesSaid = [&](const std::string& expected) {
    std::istringstream lines(run.out);
    int seen = 0;
    for (std::string line; std::getline(lines, line);) seen += line == expected;
    return seen;
  };
  for (const char* expected :
       {"http_proxy=http://proxy.lan:3128", "HTTP_PROXY=http://PROXY.LAN:3128", "https_proxy=secure.lan:3129",
        "no_proxy=localhost,.lan", "NO_PROXY=LOCALHOST"}) {
    // In the probe's output twice: from the user's start and from the copy pkexec started.
    EXPECT_EQ(timesSaid(expected), 2) << expected << "\n" << run.out;
  }
  // Said by the user's start alone: the copy did not take it.
  EXPECT_EQ(timesSaid("all_proxy=socks5h://localhost/run/root-only/socks.sock"), 1) << run.out;
  EXPECT_EQ(args.find("proxy"), std::string::npos) << "no proxy setting on the command line: " << args;
  EXPECT_EQ(run.out.find("HTTPS_PROXY"), std::string::npos) << "a variable that is not set is not invented";
  // The copy was not root, so it refused; the relaunch still reported its status.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out.find("running"), std::string::npos);
}

}  // namespace
