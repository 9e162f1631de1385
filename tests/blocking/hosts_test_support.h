// A hosts file of its own and a temporary folder of its own for each test of the hosts operations.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "blocking/HostsFile.h"
#include "blocking/HostsFileEditor.h"
#include "platform/win32/kernel/kernel_testing.h"
#include "tests/support/file_support.h"

// The text appending writes: a line feed that ends the line before, then each entry on a line of
// its own, the last one with its line feed too, so that a line appended later starts a line; then
// the IPv6 entries the same way.
inline std::string BlockListText() {
  std::string text = "\n";
  for (LPCSTR entry : g_BlockList) text += std::string(entry) + "\n";
  for (LPCSTR entry : g_BlockListIPv6) text += std::string(entry) + "\n";
  return text;
}

// Entries first to last of the IPv4 list, each on a line of its own.
inline std::string EntryLines(int first, int last = BLOCK_LIST_COUNT - 1) {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::string(g_BlockList[i]) + "\n";
  return text;
}

// The program keeps its lock and journals below the system root; a test's root is its own
// folder, so that no test touches the machine's state folder or waits for another test's lock.
class ScopedSystemRoot {
 public:
  explicit ScopedSystemRoot(const std::string& root) {
    platform::kernel::SetSystemRootForTesting(root.c_str());
  }
  ScopedSystemRoot(const ScopedSystemRoot&) = delete;
  ScopedSystemRoot& operator=(const ScopedSystemRoot&) = delete;
  ~ScopedSystemRoot() { platform::kernel::SetSystemRootForTesting(nullptr); }
};

class HostsFileTest : public testing::Test {
 protected:
  HostsFileTest() {
    mkdir(m_tempFolder.c_str(), 0700);
    std::snprintf(m_editor.m_szHostsFile, sizeof m_editor.m_szHostsFile, "%s", m_hostsPath.c_str());
  }

  // No run may leave a temporary file of its own behind, whatever it returned.
  void TearDown() override {
    for (const std::string& name : testsupport::NamesIn(m_tempFolder)) {
      EXPECT_NE(name.rfind("stmp_file_001.", 0), 0u) << "left behind: " << name;
    }
  }

  void WriteHosts(const std::string& text, mode_t mode = 0644) {
    testsupport::WriteBytes(m_hostsPath, text, mode);
  }
  std::string Hosts() const { return testsupport::ReadBytes(m_hostsPath); }

  testsupport::TempDir m_dir;
  std::string m_hostsPath = m_dir / "hosts";
  std::string m_tempFolder = m_dir / "tmp";
  testsupport::ScopedEnv m_tmpdir{"TMPDIR", m_tempFolder.c_str()};
  std::string m_root = m_dir / "root";
  ScopedSystemRoot m_systemRoot{m_root};
  std::string m_stateFolder = m_root + "/var/lib/corvane-blocker";
  CHostsFileEditor m_editor;
};
