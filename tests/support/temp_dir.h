// The one temporary folder of the tests: made new for each use, removed with everything in it when
// it goes, so that no test sees another's files and none leaves any behind.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
 public:
  // Owner: only this user may enter (in $TMPDIR, else /tmp). Everyone: any user may enter, and it
  // lies in /tmp, since a $TMPDIR of the test's may be closed to them; for programs that the test
  // runs as another user.
  enum class Access { Owner, Everyone };

  explicit TempDir(const std::string& prefix = "cb_test", Access access = Access::Owner) {
    const std::filesystem::path parent =
        access == Access::Everyone ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    std::string pattern = (parent / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      std::abort();
    }
    m_path = pattern;
    if (access == Access::Everyone) chmod(m_path.c_str(), 0755);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    // Files made read-only by a test must not stop the clean-up; a link is left alone, since
    // chmod would change what it leads to.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored)) {
      if (entry.is_symlink(ignored)) continue;
      chmod(entry.path().c_str(), entry.is_directory() ? 0700 : 0600);
    }
    std::filesystem::remove_all(m_path, ignored);
  }

  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  // Copies an executable into the folder, runnable by everyone (the build folder may be closed to
  // another user); its new path, or "" when the copy failed.
  std::string copyExecutable(const std::string& program) const {
    const std::filesystem::path target =
        std::filesystem::path(m_path) / std::filesystem::path(program).filename();
    std::error_code error;
    std::filesystem::copy_file(program, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return {};
    chmod(target.c_str(), 0755);
    return target.string();
  }

 private:
  std::string m_path;
};

}  // namespace testsupport
