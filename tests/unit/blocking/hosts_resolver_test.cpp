// The system resolver is the real reader of the hosts file: blocking and unblocking must change
// what it answers for the service's names, and nothing else. The test runs the tool in a private
// user and mount namespace (unshare -rm) with a temporary file bind-mounted over /etc/hosts.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "blocking/HostsFile.h"
#include "tests/unit/kernel/test_support.h"

namespace {

const char kHosts[] =
    "# /etc/hosts: static table lookup for host names\n"
    "127.0.0.1\tlocalhost\n"
    "127.0.1.1\tworkstation.home.lan workstation\n"
    "::1\tlocalhost ip6-localhost ip6-loopback\n"
    "ff02::1\tip6-allnodes\n"
    "\n"
    "# LAN\n"
    "192.168.1.1\trouter.home.lan router\n"
    "192.168.1.20\tnas.home.lan nas\t# backups\n"
    "10.8.0.15\twiki.corp.example.com wiki\n"
    "# 127.0.0.1 www.corvane.com\n"
    "203.0.113.7\tcorvane.example.org\n";

const std::vector<std::string> kOtherNames = {
    "localhost",    "workstation", "ip6-localhost",       "ip6-allnodes",    "router",
    "nas.home.lan", "wiki",        "corvane.example.org", "www.quenfort.com"};

// getent answers from the bind-mounted files only: nsswitch.conf says "files" for hosts, so no
// name ever goes to the network.
const char kScript[] =
    "hosts=$1 nsswitch=$2 tool=$3; shift 3\n"
    "mount --bind \"$hosts\" /etc/hosts || exit 3\n"
    "mount --bind \"$nsswitch\" /etc/nsswitch.conf || exit 3\n"
    "lookup() {\n"
    "  echo \"== $1\"; shift\n"
    "  \"$tool\" check; echo \"check=$?\"\n"
    "  for name in \"$@\"; do\n"
    "    answer=$(getent hosts \"$name\" | tr -s ' \\t' ' ' | tr '\\n' ';')\n"
    "    echo \"$name=${answer:--}\"\n"
    "  done\n"
    "}\n"
    "lookup before \"$@\"\n"
    "\"$tool\" block; echo \"block=$?\"\n"
    // What administrators and scripts do after blocking: a line of their own at the end.
    "echo '198.51.100.9 late.example' >> /etc/hosts\n"
    "lookup blocked \"$@\"\n"
    "\"$tool\" unblock; echo \"unblock=$?\"\n"
    "lookup unblocked \"$@\"\n";

using Answers = std::map<std::string, std::map<std::string, std::string>>;

Answers Parse(const std::string& output) {
  Answers answers;
  std::string section;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("== ", 0) == 0) {
      section = line.substr(3);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      answers[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return answers;
}

std::string ServiceHost(int i) { return std::string(g_BlockList[i]).substr(10); }

}  // namespace

TEST(HostsResolver, GetentSeesTheServiceBlockedThenUnblocked) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare -rm (user and mount namespaces) is not permitted here";
  }
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "hosts", kHosts);
  testsupport::WriteBytes(dir / "nsswitch.conf", "hosts: files\n");
  testsupport::WriteBytes(dir / "lookup.sh", kScript);
  mkdir((dir / "tmp").c_str(), 0700);

  std::string command = "TMPDIR=" + (dir / "tmp") + " unshare -rm sh " + (dir / "lookup.sh") + " " +
                        (dir / "hosts") + " " + (dir / "nsswitch.conf") + " " + HOSTS_TOOL_PATH;
  std::vector<std::string> names = kOtherNames;
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) names.push_back(ServiceHost(i));
  names.push_back("late.example");
  for (const std::string& name : names) command += " " + name;

  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  Answers answers = Parse(output);
  EXPECT_EQ(answers["before"]["block"], "0") << output;
  EXPECT_EQ(answers["blocked"]["unblock"], "0") << output;
  EXPECT_EQ(answers["before"]["check"], "1");
  EXPECT_EQ(answers["blocked"]["check"], "0");
  EXPECT_EQ(answers["unblocked"]["check"], "1");
  for (const std::string& name : kOtherNames) {
    EXPECT_NE(answers["before"][name], "") << name << "\n" << output;
    EXPECT_EQ(answers["blocked"][name], answers["before"][name]) << name;
    EXPECT_EQ(answers["unblocked"][name], answers["before"][name]) << name;
  }
  EXPECT_NE(answers["before"]["nas.home.lan"], "-");
  EXPECT_EQ(answers["blocked"]["late.example"], "198.51.100.9 late.example;") << output;
  EXPECT_EQ(answers["unblocked"]["late.example"], "198.51.100.9 late.example;") << output;
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    const std::string host = ServiceHost(i);
    EXPECT_EQ(answers["before"][host], "-") << host;
    EXPECT_EQ(answers["blocked"][host], "127.0.0.1 " + host + ";") << host;
    EXPECT_EQ(answers["unblocked"][host], "-") << host;
  }
  // The file under the mount point was rewritten in place; the last line end of the file before
  // the list stays as one more empty line, and the line appended after the list stays too.
  EXPECT_EQ(testsupport::ReadBytes(dir / "hosts"), std::string(kHosts) + "\n198.51.100.9 late.example\n");
  EXPECT_TRUE(testsupport::NamesIn(dir / "tmp").empty());
}
