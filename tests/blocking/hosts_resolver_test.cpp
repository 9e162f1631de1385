// The system resolver is the real reader of the hosts file: blocking and unblocking must change
// what it answers for the service's names, for IPv4 and IPv6 lookups alike, and nothing else. The
// test runs the tool in private user, mount and network namespaces (unshare -rmn) with temporary
// files bind-mounted over /etc/hosts, /etc/nsswitch.conf ("hosts: files dns") and
// /etc/resolv.conf, which names a name server of the test's own on 127.0.0.1: while the service is
// blocked, no lookup of its names may reach that server, whatever address family it asks for.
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
#include "tests/support/file_support.h"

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

// Each lookup is shown as name/kind=answer, the answer's lines joined with ';' ("-" for none):
// getent hosts as it prints; for the service's names also the addresses of getent ahostsv6 and
// ahosts and of getaddrinfo for AF_INET6 and AF_UNSPEC. After each round, the names the name server was asked
// for.
const char kScript[] =
    "dir=$1 tool=$2; shift 2\n"
    "mount --bind \"$dir/hosts\" /etc/hosts || exit 3\n"
    "mount --bind \"$dir/nsswitch.conf\" /etc/nsswitch.conf || exit 3\n"
    "mount --bind \"$dir/resolv.conf\" /etc/resolv.conf || exit 3\n"
    // The program keeps its lock and journals below /var/lib: a folder of the namespace's own.
    "mount -t tmpfs -o mode=0755 tmpfs /var/lib || exit 3\n"
    // A running name service cache would answer from the real files.
    "for cache in /run/nscd /var/run/nscd; do\n"
    "  if [ -d \"$cache\" ]; then mount -t tmpfs none \"$cache\" || exit 3; fi\n"
    "done\n"
    // Addresses of its own besides the loopback ones, without which getaddrinfo with
    // AI_ADDRCONFIG (getent ahostsv6) would not look up IPv6 addresses at all.
    "ip link set lo up && ip addr add 192.0.2.2/32 dev lo &&\n"
    "  ip -6 addr add 2001:db8::2/128 dev lo nodad || exit 3\n"
    "\"$tool\" respond \"$dir/queries\" > \"$dir/responder\" &\n"
    "for i in $(seq 200); do grep -q ready \"$dir/responder\" && break; sleep 0.05; done\n"
    "grep -q ready \"$dir/responder\" || exit 4\n"
    "show() { echo \"$1=${2:--}\"; }\n"
    "addresses() { awk '{ print $1 }' | LC_ALL=C sort -u | tr '\\n' ';'; }\n"
    "lookup() {\n"
    "  echo \"== $1\"; shift\n"
    "  : > \"$dir/queries\"\n"
    "  \"$tool\" check; echo \"check=$?\"\n"
    "  for name in \"$@\"; do\n"
    "    show \"$name\" \"$(getent hosts \"$name\" | tr -s ' \\t' ' ' | tr '\\n' ';')\"\n"
    "    case $name in *corvane.com) ;; *) continue ;; esac\n"
    "    show \"$name/ahostsv6\" \"$(getent ahostsv6 \"$name\" | addresses)\"\n"
    "    show \"$name/ahosts\" \"$(getent ahosts \"$name\" | addresses)\"\n"
    "  done\n"
    "  \"$tool\" resolve inet6 \"$@\"\n"
    "  \"$tool\" resolve unspec \"$@\"\n"
    "  show queries \"$(LC_ALL=C sort -u \"$dir/queries\" | tr '\\n' ';')\"\n"
    "}\n"
    "lookup before \"$@\"\n"
    "\"$tool\" block; echo \"block=$?\"\n"
    // What administrators and scripts do after blocking: a line of their own at the end.
    "echo '198.51.100.9 late.example' >> /etc/hosts\n"
    "lookup blocked \"$@\"\n"
    "\"$tool\" unblock; echo \"unblock=$?\"\n"
    "lookup unblocked \"$@\"\n"
    "kill $!\n";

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

TEST(HostsResolver, NoLookupOfABlockedNameReachesTheNameServers) {
  if (std::system("unshare -rmn true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare -rmn (user, mount and network namespaces) is not permitted here";
  }
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "hosts", kHosts);
  testsupport::WriteBytes(dir / "nsswitch.conf", "hosts: files dns\n");
  testsupport::WriteBytes(dir / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
  testsupport::WriteBytes(dir / "lookup.sh", kScript);
  mkdir((dir / "tmp").c_str(), 0700);

  std::string command = "TMPDIR=" + (dir / "tmp") + " unshare -rmn sh " + (dir / "lookup.sh") + " " +
                        dir.path() + " " + HOSTS_TOOL_PATH;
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

  // Blocked, every lookup of a service name answers loopback from the hosts file; before and
  // after, none does, and each goes to the name server.
  const std::map<std::string, std::string> blocked = {{"/ahostsv6", "::1;"},
                                                      {"/ahosts", "127.0.0.1;::1;"},
                                                      {"/inet6", "::1;"},
                                                      {"/unspec", "127.0.0.1;::1;"}};
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    const std::string host = ServiceHost(i);
    EXPECT_EQ(answers["blocked"][host], "::1 " + host + ";") << host;
    for (const auto& [kind, answer] : blocked) {
      EXPECT_EQ(answers["blocked"][host + kind], answer) << host << kind;
      EXPECT_EQ(answers["before"][host + kind], "-") << host << kind;
      EXPECT_EQ(answers["unblocked"][host + kind], "-") << host << kind;
    }
    EXPECT_EQ(answers["before"][host], "-") << host;
    EXPECT_EQ(answers["unblocked"][host], "-") << host;
    auto asked = [&](const char* phase) {
      return (";" + answers[phase]["queries"]).find(";" + host + ";") != std::string::npos;
    };
    EXPECT_TRUE(asked("before")) << host;
    EXPECT_FALSE(asked("blocked")) << host << " went out to the name server";
    EXPECT_TRUE(asked("unblocked")) << host;
  }
  // The file under the mount point was rewritten in place; the last line end of the file before
  // the list stays as one more empty line, and the line appended after the list stays too.
  EXPECT_EQ(testsupport::ReadBytes(dir / "hosts"), std::string(kHosts) + "\n198.51.100.9 late.example\n");
  EXPECT_TRUE(testsupport::NamesIn(dir / "tmp").empty());
}
