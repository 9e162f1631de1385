// DnsFlushResolverCache asks nscd to forget its hosts answers: a stand-in nscd on PATH records how
// it was called and answers as a running, a refusing or a hanging daemon would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/dnsapi/dnsapi.h"

namespace {

class DnsCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cb_nscd_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", m_dir.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", m_oldPath.c_str(), 1);
    std::filesystem::remove_all(m_dir);
  }
  void standIn(const std::string& body) {
    const std::string path = m_dir + "/nscd";
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> " << m_dir << "/calls\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string calls() const {
    std::ifstream in(m_dir + "/calls");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string m_dir;
  std::string m_oldPath;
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
