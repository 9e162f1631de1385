// The two ways a hosts file is found on a system: an ordinary file in /etc, which an edit replaces
// by a rename, and a file bind-mounted over /etc/hosts (as in containers), which it must rewrite
// in place. The crash and concurrency tests run their bodies in both, in separate processes.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "blocking/HostsFile.h"
#include "blocking/HostsFileEditor.h"
#include "tests/blocking/hosts_test_support.h"
#include "tests/support/file_support.h"

namespace hostslayout {

struct Layout {
  const char* name;
  bool bindMount;
};

inline void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

inline const Layout kLayouts[] = {{"FileInEtc", false}, {"BindMountedFile", true}};

// A folder standing for /etc with the hosts file in it, and the temporary folder.
struct Paths {
  testsupport::TempDir dir;
  std::string etc = dir / "etc";
  std::string hosts = dir / "etc/hosts";
  std::string outside = dir / "outside";  // what is bind-mounted over hosts
  std::string tmp = dir / "tmp";
  std::string root = dir / "root";  // the system root, where the program keeps its state
  ScopedSystemRoot systemRoot{root};

  Paths() {
    mkdir(etc.c_str(), 0755);
    mkdir(tmp.c_str(), 0700);
  }
  void Use(CHostsFileEditor& editor) const {
    std::snprintf(editor.m_szHostsFile, sizeof editor.m_szHostsFile, "%s", hosts.c_str());
  }
};

// Runs `body` in a child process: for a bind-mounted layout, in a private mount namespace with
// `outside` mounted over the hosts file. The body returns "" or what went wrong. Skips the test
// where the system allows no private mounts.
inline void RunIn(const Layout& layout, const Paths& paths, const std::function<std::string()>& body) {
  testsupport::WriteBytes(paths.outside, "");
  testsupport::WriteBytes(paths.hosts, "");
  const int code = testsupport::RunWithPrivateMounts([&] {
    if (layout.bindMount &&
        mount(paths.outside.c_str(), paths.hosts.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      std::fprintf(stderr, "cannot bind-mount the hosts file\n");
      return 2;
    }
    testsupport::ScopedEnv tmpdir("TMPDIR", paths.tmp.c_str());
    const std::string error = body();
    if (error.empty()) return 0;
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  });
  if (code == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(code, 0) << "see the child's report above";
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool IsEntry(const std::string& line) {
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    if (line == g_BlockList[i] || line == g_BlockListIPv6[i]) return true;
  }
  return false;
}

// How many times the crash and concurrency tests repeat: a few in the normal test command, more
// when CB_HOSTS_SOAK names a number (long runs by hand).
inline int Repeats(int normal) {
  const char* soak = std::getenv("CB_HOSTS_SOAK");
  return soak != nullptr && std::atoi(soak) > 0 ? std::atoi(soak) : normal;
}

}  // namespace hostslayout
