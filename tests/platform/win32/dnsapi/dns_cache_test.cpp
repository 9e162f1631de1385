// DnsFlushResolverCache asks nscd to forget its hosts answers: a stand-in nscd on PATH records how
// it was called and answers as a running, a refusing or a hanging daemon would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/dnsapi/dnsapi.h"
#include "tests/support/file_support.h"

namespace {

class DnsCacheTest : public ::testing::Test {
 protected:
  void standIn(const std::string& body) {
    const std::string path = m_dir / "nscd";
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> " << m_dir.path() << "/calls\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string calls() const {
    std::ifstream in(m_dir / "calls");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testsupport::TempDir m_dir{"cb_nscd"};
  // The stand-in is the only nscd the call can find.
  testsupport::ScopedEnv m_path{"PATH", m_dir.path().c_str()};
};

TEST_F(DnsCacheTest, AsksNscdToForgetTheHostsTable) {
  const struct {
    const char* daemon;
    const char* body;
    BOOL result;
  } cases[] = {{"answers", "exit 0", TRUE},
               {"refuses", "echo 'nscd not running' >&2; exit 1", FALSE},
               // A wrapper on PATH whose daemon is not installed: like no nscd at all, nothing to forget.
               {"is a wrapper without its program", "exec /nonexistent/nscd \"$@\"", TRUE}};
  for (const auto& c : cases) {
    standIn(c.body);
    EXPECT_EQ(DnsFlushResolverCache(), c.result) << c.daemon;
  }
  EXPECT_EQ(calls(), "-i hosts\n-i hosts\n-i hosts\n");
}

TEST_F(DnsCacheTest, NoNscdMeansNothingToForget) { EXPECT_EQ(DnsFlushResolverCache(), TRUE); }

TEST_F(DnsCacheTest, ANscdThatHangsIsGivenUpOn) {
  standIn("exec /bin/sleep 60");
  EXPECT_EQ(DnsFlushResolverCache(), FALSE);
  EXPECT_EQ(calls(), "-i hosts\n");
}

}  // namespace
