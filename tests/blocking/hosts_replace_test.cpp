// What the replacement of the hosts file must keep, and what another user must not be able to
// slip into it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/blocking/hosts_test_support.h"

namespace {

const uid_t kNobody = 65534;

std::string ManyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text +=
        "10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250) + " lan" + std::to_string(i) + "\n";
  return text;
}

std::optional<std::string> AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(length));
}

using HostsReplacement = HostsFileTest;

// An SELinux label lives in security.selinux: a replacement without it makes /etc/hosts
// unreadable to confined programs. security. attributes need root; user. ones a file system that
// takes them.
TEST_F(HostsReplacement, KeepsExtendedAttributes) {
  const std::string kept = ManyLines(50);
  WriteHosts(kept + BlockListText());
  std::vector<const char*> names;
  for (const char* name : {"user.cb_note", "security.cb_label"}) {
    if (setxattr(m_hostsPath.c_str(), name, name, std::strlen(name), 0) == 0) names.push_back(name);
  }
  if (names.empty()) GTEST_SKIP() << "this file system takes neither user. nor security. attributes here";

  ASSERT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_EQ(Hosts(), kept + "\n");
  for (const char* name : names) EXPECT_EQ(AttributeOf(m_hostsPath, name), std::string(name)) << name;
  if (names.size() < 2) GTEST_SKIP() << "only " << names[0] << " could be set here (security. needs root)";
}

TEST_F(HostsReplacement, KeepsHardLinks) {
  const std::string kept = ManyLines(50);
  WriteHosts(kept + BlockListText());
  const std::string other = m_dir / "hosts.link";
  ASSERT_EQ(link(m_hostsPath.c_str(), other.c_str()), 0);

  ASSERT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_EQ(Hosts(), kept + "\n");
  EXPECT_EQ(testsupport::ReadBytes(other), kept + "\n");
  EXPECT_EQ(testsupport::StatOf(m_hostsPath)->st_nlink, 2u);
  EXPECT_EQ(testsupport::StatOf(m_hostsPath)->st_ino, testsupport::StatOf(other)->st_ino);
  EXPECT_EQ(testsupport::NamesIn(m_dir.path()),
            (std::vector<std::string>{"hosts", "hosts.link", "root", "tmp"}));
}

// Root started with another user's TMPDIR: that user owns the temporary folder and, the moment a
// temporary file appears there, puts a link to a root-only file under its name. Whatever it does,
// the hosts file gets the lines without entries and nothing else.
TEST_F(HostsReplacement, AUserWhoSwapsTheTemporaryFileForALinkGetsNothingIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  const std::string secret = m_dir / "secret";
  testsupport::WriteBytes(secret, "root-only secret line\n", 0600);
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chown(m_tempFolder.c_str(), kNobody, kNobody), 0);
  const std::string kept = ManyLines(30000);
  WriteHosts(kept + BlockListText());

  int ready[2];
  int stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  std::fflush(nullptr);
  const pid_t swapper = fork();
  if (swapper == 0) {
    close(ready[0]);
    close(stop[1]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    const int inotify = inotify_init1(IN_CLOEXEC);
    if (inotify < 0 || inotify_add_watch(inotify, m_tempFolder.c_str(), IN_CREATE) < 0) _exit(3);
    if (write(ready[1], "r", 1) != 1) _exit(4);
    const std::string bait = m_tempFolder + "/.bait";
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{inotify, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) break;
      const ssize_t got = read(inotify, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (std::strncmp(event->name, "stmp_file_001", 13) != 0) continue;
        symlink(secret.c_str(), bait.c_str());
        rename(bait.c_str(), (m_tempFolder + "/" + event->name).c_str());
      }
    }
    _exit(0);
  }
  close(ready[1]);
  close(stop[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's process did not start";

  const BOOL removed = m_editor.RemoveDNSFromFile();
  close(stop[1]);
  int status = 0;
  waitpid(swapper, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(removed, TRUE);
  EXPECT_EQ(Hosts(), kept + "\n");
  EXPECT_EQ(testsupport::ReadBytes(secret), "root-only secret line\n");
  // The temporary file never had a name there for the other user to catch.
  EXPECT_EQ(testsupport::NamesIn(m_tempFolder), std::vector<std::string>{});
}

}  // namespace
