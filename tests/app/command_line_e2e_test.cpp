// The program's command line, as a script or a terminal uses it: the real binary with no DISPLAY,
// in a user and mount namespace of its own (unshare -rm) whose /etc/hosts is a file of the test,
// and the system resolver (getent) asked in the same kind of namespace what the program left.
// Run as root, the test first becomes nobody, so that the namespace's root cannot write anywhere
// on the real system. A normal user's edit is tried outside any namespace, as nobody.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/BlockCommand.h"
#include "blocking/HostsFile.h"
#include "x_server_fixture.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

const char kHosts[] =
    "127.0.0.1\tlocalhost\n"
    "::1\tlocalhost ip6-localhost ip6-loopback\n"
    "192.168.1.20\tnas.home.lan nas\n"
    "# 127.0.0.1 www.corvane.com\n";

// What getent answers for each name, the answers' lines joined with ';', "-" for nothing.
const char kLookupScript[] =
    "for name; do\n"
    "  answer=$(getent hosts \"$name\" | tr -s ' \\t' ' ' | tr '\\n' ';')\n"
    "  echo \"$name=${answer:--}\"\n"
    "done\n";

constexpr uid_t kNobody = 65534;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Name(LPCSTR entry) { return std::string(entry).substr(std::string("127.0.0.1 ").size()); }

std::string BlockedText() { return std::string(BLOCK_SUCCEEDED) + "\n" + RESTART_HINT + "\n"; }
std::string UnblockedText() { return std::string(UNBLOCK_SUCCEEDED) + "\n" + RESTART_HINT + "\n"; }

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run the program as nobody";
    m_program = m_dir.copyExecutable(CORVANE_BLOCKER);
    ASSERT_FALSE(m_program.empty());
    ASSERT_FALSE(m_dir.copyExecutable(CB_PRIVATE_ETC).empty());
    std::ofstream(path("nsswitch.conf")) << "hosts: files\n";
    ASSERT_EQ(::mkdir(path("etc").c_str(), 0700), 0);
    ASSERT_EQ(::chown(path("etc").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_dir.path().c_str(), kNobody, kNobody), 0);
    writeFile("hosts", kHosts);
    if (inNamespace({"true"}).exitStatus != 0) GTEST_SKIP() << "unshare -rm is not permitted here";
  }

  std::string path(const std::string& name) const { return m_dir.path() + "/" + name; }

  // A file of the test's folder that nobody owns, with `mode`.
  void writeFile(const std::string& name, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << content;
    ASSERT_EQ(::chown(path(name).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
  }
  std::string hosts() const { return ReadFile(path("hosts")); }
  mode_t modeOf(const std::string& name) const {
    struct stat st {};
    ::stat(path(name).c_str(), &st);
    return st.st_mode & 07777;
  }

  // Runs `command` as nobody in a namespace whose root it is, with the test's /etc/hosts, no
  // DISPLAY and no terminal.
  e2e::ProcessResult inNamespace(std::vector<std::string> command, const std::string& mode = "rw") {
    std::vector<std::string> args = {"setpriv",
                                     "--reuid=65534",
                                     "--regid=65534",
                                     "--clear-groups",
                                     "setsid",
                                     "unshare",
                                     "-rm",
                                     "sh",
                                     path("private_etc.sh"),
                                     m_dir.path(),
                                     mode};
    args.insert(args.end(), command.begin(), command.end());
    return e2e::RunProcess(args, Env{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  }
  e2e::ProcessResult program(std::vector<std::string> options, const std::string& mode = "rw") {
    options.insert(options.begin(), m_program);
    return inNamespace(options, mode);
  }

  // What the resolver answers for every name of the block list, and for the file's own names.
  std::map<std::string, std::string> lookup() {
    std::vector<std::string> command = {"sh", "-c", kLookupScript, "lookup", "localhost", "nas.home.lan"};
    for (LPCSTR entry : g_BlockList) command.push_back(Name(entry));
    const e2e::ProcessResult run = inNamespace(command);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::map<std::string, std::string> answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) answers[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return answers;
  }
  void expectResolverSeesBlock(bool blocked) {
    const auto answers = lookup();
    for (LPCSTR entry : g_BlockList) {
      // getent hosts asks for IPv6 addresses first: blocking gives every name ::1 too.
      EXPECT_EQ(answers.at(Name(entry)), blocked ? "::1 " + Name(entry) + ";" : "-") << Name(entry);
    }
    EXPECT_EQ(answers.at("nas.home.lan"), "192.168.1.20 nas.home.lan nas;");
  }

  void expectStatus(const std::string& expected, int status, const std::string& mode = "rw") {
    const e2e::ProcessResult run = program({"--status"}, mode);
    EXPECT_EQ(run.exitStatus, status) << run.err;
    EXPECT_EQ(run.out, expected + "\n");
    EXPECT_EQ(run.err, "");
  }

  e2e::SharedTempDir m_dir;
  std::string m_program;
};

TEST_F(CommandLineTest, BlocksAndUnblocksWithTheDialogsTextsAndExitStatuses) {
  expectStatus("unblocked", 1);
  expectResolverSeesBlock(false);

  const e2e::ProcessResult block = program({"--block"});
  EXPECT_EQ(block.exitStatus, 0) << block.err;
  EXPECT_EQ(block.out, BlockedText());
  EXPECT_EQ(block.err, "");
  expectStatus("blocked", 0);
  expectResolverSeesBlock(true);
  EXPECT_EQ(hosts().rfind(kHosts, 0), 0u) << "the file's own lines stay first, as they were";

  // Blocking again leaves one copy of the list.
  const e2e::ProcessResult again = program({"--block"});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(again.out, BlockedText());
  for (LPCSTR entry : g_BlockList) EXPECT_EQ(Count(hosts(), "\n" + std::string(entry) + "\n"), 1u) << entry;
  expectResolverSeesBlock(true);

  const e2e::ProcessResult unblock = program({"--unblock"});
  EXPECT_EQ(unblock.exitStatus, 0) << unblock.err;
  EXPECT_EQ(unblock.out, UnblockedText());
  EXPECT_EQ(unblock.err, "");
  expectStatus("unblocked", 1);
  expectResolverSeesBlock(false);
  const std::string unblocked = hosts();

  // Unblocking an unblocked file changes nothing and succeeds.
  const e2e::ProcessResult twice = program({"--unblock"});
  EXPECT_EQ(twice.exitStatus, 0) << twice.err;
  EXPECT_EQ(twice.out, UnblockedText());
  EXPECT_EQ(hosts(), unblocked);
}

TEST_F(CommandLineTest, AReadOnlyHostsFileIsEditedAndStaysReadOnly) {
  ASSERT_EQ(::chmod(path("hosts").c_str(), 0444), 0);
  const e2e::ProcessResult block = program({"--block"});
  EXPECT_EQ(block.exitStatus, 0) << block.err;
  EXPECT_EQ(block.out, BlockedText());
  EXPECT_EQ(modeOf("hosts"), 0444u);
  expectResolverSeesBlock(true);

  const e2e::ProcessResult unblock = program({"--unblock"});
  EXPECT_EQ(unblock.exitStatus, 0) << unblock.err;
  EXPECT_EQ(modeOf("hosts"), 0444u);
  expectResolverSeesBlock(false);
}

TEST_F(CommandLineTest, AHostsFileOnAReadOnlyMountFailsAndStaysAsItWas) {
  for (const char* command : {"--block", "--unblock"}) {
    const e2e::ProcessResult run = program({command}, "ro");
    EXPECT_EQ(run.exitStatus, 1) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_NE(run.err.find(command == std::string("--block") ? BLOCK_FAILED : UNBLOCK_FAILED),
              std::string::npos)
        << run.err;
    EXPECT_EQ(hosts(), kHosts);
  }
  // The status needs only to read.
  expectStatus("unblocked", 1, "ro");
}

TEST_F(CommandLineTest, HostsFileOptionWorksOnAnotherFileAndLeavesTheSystemsAlone) {
  writeFile("image-hosts", "127.0.0.1 localhost\n");
  const std::string scratch = path("image-hosts");
  const e2e::ProcessResult block = program({"--block", "--hosts-file", scratch});
  EXPECT_EQ(block.exitStatus, 0) << block.err;
  EXPECT_NE(ReadFile(scratch).find("127.0.0.1 www.corvane.com\n"), std::string::npos);
  EXPECT_EQ(hosts(), kHosts);
  expectResolverSeesBlock(false);

  const e2e::ProcessResult status = program({"--status", "--hosts-file=" + scratch});
  EXPECT_EQ(status.exitStatus, 0);
  EXPECT_EQ(status.out, "blocked\n");
  expectStatus("unblocked", 1);

  const e2e::ProcessResult unblock = program({"--hosts-file", scratch, "--unblock"});
  EXPECT_EQ(unblock.exitStatus, 0) << unblock.err;
  EXPECT_EQ(ReadFile(scratch).rfind("127.0.0.1 localhost\n", 0), 0u);
  EXPECT_EQ(ReadFile(scratch).find("corvane"), std::string::npos);
}

TEST_F(CommandLineTest, AHostsFileThatCannotBeReadIsAnErrorNotAStatus) {
  std::filesystem::create_directory(path("folder"));
  for (const std::string& file : {path("missing"), path("folder")}) {
    const e2e::ProcessResult run = program({"--status", "--hosts-file", file});
    EXPECT_EQ(run.exitStatus, 2) << file;
    EXPECT_EQ(run.out, "") << file;
    EXPECT_NE(run.err.find("cannot read the hosts file " + file + ": "), std::string::npos) << run.err;
  }
}

TEST_F(CommandLineTest, HelpVersionAndUsageErrorsFollowTheConventions) {
  const e2e::ProcessResult help = program({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("Usage: corvane-blocker "), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const e2e::ProcessResult version = program({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "Corvane Blocker 3.0\n");

  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--block", "extra"}, "unexpected argument 'extra'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"-b"}, "invalid option -- 'b'"},
      {{"--h"}, "option '--h' is ambiguous"},
      {{"--status=yes"}, "option '--status' doesn't allow an argument"},
      {{"--status", "--hosts-file"}, "option '--hosts-file' requires an argument"},
      {{"--block", "--unblock"},
       "'--unblock' cannot be given with another of --status, --block and --unblock"},
      {{"--hosts-file", "/tmp/hosts"},
       "option '--hosts-file' works only with --status, --block or --unblock"},
      {{"--status", "--", "--block"}, "unexpected argument '--block'"},
  };
  for (const Case& c : cases) {
    const e2e::ProcessResult run = program(c.args);
    EXPECT_EQ(run.exitStatus, 2) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_NE(run.err.find(std::string("corvane-blocker: ") + c.error + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: corvane-blocker "), std::string::npos) << run.err;
  }
  EXPECT_EQ(hosts(), kHosts);
  // A unique prefix stands for the whole name, as getopt_long allows.
  expectStatus("unblocked", 1);
  EXPECT_EQ(program({"--stat"}).out, "unblocked\n");
}

// A normal user, outside any namespace: the status needs no rights; an edit with no terminal to
// ask on fails at once with a message that says what to run instead, and asks nobody.
TEST_F(CommandLineTest, ANormalUserGetsTheStatusAndAClearRefusalToEditWithoutATerminal) {
  const std::string log = path("pkexec-called");
  std::ofstream(path("pkexec")) << "#!/bin/sh\ntouch " << log << "\nexit 126\n";
  ::chmod(path("pkexec").c_str(), 0755);
  const Env env = {{"DISPLAY", std::nullopt}, {"PATH", m_dir.path() + ":/usr/bin:/bin"}};
  const std::vector<std::string> asNobody = {"setpriv",        "--reuid=65534", "--regid=65534",
                                             "--clear-groups", "setsid",        m_program};

  writeFile("blocked-hosts", std::string(kHosts) + "127.0.0.1 www.corvane.com\n", 0644);
  std::vector<std::string> status = asNobody;
  status.insert(status.end(), {"--status", "--hosts-file", path("blocked-hosts")});
  const e2e::ProcessResult statusRun = e2e::RunProcess(status, env);
  EXPECT_EQ(statusRun.exitStatus, 0) << statusRun.err;
  EXPECT_EQ(statusRun.out, "blocked\n");

  // A file this user may not read is an error of its own.
  writeFile("secret-hosts", kHosts, 0600);
  ASSERT_EQ(::chown(path("secret-hosts").c_str(), 0, 0), 0);
  std::vector<std::string> secret = asNobody;
  secret.insert(secret.end(), {"--status", "--hosts-file", path("secret-hosts")});
  const e2e::ProcessResult secretRun = e2e::RunProcess(secret, env);
  EXPECT_EQ(secretRun.exitStatus, 2);
  EXPECT_NE(secretRun.err.find("Permission denied"), std::string::npos) << secretRun.err;

  const std::string before = ReadFile("/etc/hosts");
  for (const char* command : {"--block", "--unblock"}) {
    std::vector<std::string> edit = asNobody;
    edit.push_back(command);
    const e2e::ProcessResult run = e2e::RunProcess(edit, env);
    EXPECT_EQ(run.exitStatus, 1) << command;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("needs administrator (root) rights"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no terminal"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("sudo " + m_program + " " + command + "\n"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(log)) << "pkexec was asked without a terminal";
  EXPECT_EQ(ReadFile("/etc/hosts"), before);
}

// From a terminal, a normal user's edit runs the same command again through pkexec. The stand-in
// pkexec does what the real one does to the command (cleared environment, PKEXEC_UID, the target
// user's home as the current folder) and makes it root of user and mount namespaces of its own,
// where the scratch file that nobody owns is root's and /var/lib, where the program keeps its edit
// lock, is a folder of the namespace's own.
TEST_F(CommandLineTest, ANormalUserOnATerminalIsAskedThroughPkexecAndTheEditRuns) {
  const std::string log = path("pkexec-args");
  std::ofstream(path("pkexec")) << "#!/bin/sh\necho \"$@\" > " << log
                                << "\ncd / && exec unshare -rm sh -c 'mount -t tmpfs tmpfs /var/lib && exec "
                                   "env -i PKEXEC_UID=\"$0\" \"$@\"'"
                                << " \"$(id -u)\" \"$@\"\n";
  ::chmod(path("pkexec").c_str(), 0755);
  writeFile("image-hosts", "127.0.0.1 localhost\n");
  std::filesystem::create_directory(path("image"));
  ASSERT_EQ(::chown(path("image").c_str(), kNobody, kNobody), 0);
  // script(1) gives the program a terminal; the file is named relative to the current folder.
  const std::string command = "cd " + m_dir.path() + " && " + m_program + " --block --hosts-file image-hosts";
  const e2e::ProcessResult run = e2e::RunProcess(
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "script", "-qec", command, "/dev/null"},
      Env{{"DISPLAY", std::nullopt}, {"PATH", m_dir.path() + ":/usr/bin:/bin"}});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(BLOCK_SUCCEEDED), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(log), std::filesystem::canonical(m_program).string() + " --block --hosts-file " +
                               path("image-hosts") + "\n");
  EXPECT_NE(ReadFile(path("image-hosts")).find("127.0.0.1 www.corvane.com\n"), std::string::npos);

  // Refused there, it says so and what to run instead.
  std::ofstream(path("pkexec")) << "#!/bin/sh\nexit 126\n";
  const e2e::ProcessResult refused =
      e2e::RunProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "script", "-qec",
                       m_program + " --unblock", "/dev/null"},
                      Env{{"DISPLAY", std::nullopt}, {"PATH", m_dir.path() + ":/usr/bin:/bin"}});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.out.find("The administrator password was not given"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("sudo " + m_program + " --unblock"), std::string::npos) << refused.out;
}

}  // namespace
