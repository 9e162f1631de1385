// Small helpers for the file tests: the temporary folder, whole-file reads and writes, environment
// variables that come back, and a child process with mounts of its own.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace testsupport {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  chmod(path.c_str(), mode);
}

inline std::optional<struct stat> StatOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

inline mode_t ModeOf(const std::string& path) {
  const auto st = StatOf(path);
  return st ? (st->st_mode & 07777) : 0;
}

inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

inline constexpr int kNoPrivateMounts = 77;

// Runs `body` in a child process with a private mount namespace (and a user namespace when we are
// not root, as `unshare -rm` does), so that it may mount a small tmpfs or bind-mount a file
// without touching the machine. Returns the body's result (0 for success), or kNoPrivateMounts
// when the system does not allow the namespaces.
inline int RunWithPrivateMounts(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return kNoPrivateMounts;
  if (child == 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
      if (unshare(CLONE_NEWNS) != 0) _exit(kNoPrivateMounts);
    } else {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoPrivateMounts);
      auto writeTo = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return ok;
      };
      if (!writeTo("/proc/self/setgroups", "deny") ||
          !writeTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !writeTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        _exit(kNoPrivateMounts);
      }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoPrivateMounts);
    const int result = body();
    std::fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Mounts a tmpfs of `bytes` at `folder`; only meaningful inside RunWithPrivateMounts.
inline bool MountSmallTmpfs(const std::string& folder, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Fills the file system that holds `folder` until it has no space left.
inline bool FillUp(const std::string& folder) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  close(fd);
  return full;
}

}  // namespace testsupport

// Inside a child of RunWithPrivateMounts: reports a failed condition and ends the body.
#define CHILD_CHECK(condition)                                                           \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1;                                                                          \
    }                                                                                    \
  } while (false)
