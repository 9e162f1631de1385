/*
 * Checks the fixed inputs of blocking: the hosts path built below a replaceable system root, and
 * the form of the block list's entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "blocking/HostsFile.h"
#include "platform/win32/kernel/kernel_testing.h"

TEST(HostsFilePath, IsEtcHostsBelowTheSystemRoot) {
  struct Case {
    std::string root;  // empty: the real one
    const char* expected;
  };
  // The system root goes into a buffer of 256 characters: with its separator, 255 fit beside the
  // NUL and 256 do not.
  const std::string longest = "/" + std::string(253, 'r');
  const std::string oneTooLong = longest + "r";
  const std::string longestPath = longest + "/etc/hosts";
  for (const Case& c : {Case{"", "/etc/hosts"}, Case{"/tmp/cb_root", "/tmp/cb_root/etc/hosts"},
                        Case{longest, longestPath.c_str()}, Case{oneTooLong, ""}}) {
    platform::kernel::SetSystemRootForTesting(c.root.c_str());
    char path[512];
    // Filling the buffer with non-zero bytes shows that the call writes its own NUL, also for the
    // empty result of a root that is too long.
    std::memset(path, 'z', sizeof path);
    GetHostsFilePath(path);
    EXPECT_STREQ(path, c.expected) << c.root;
  }
  // The root set in the loop outlasts it, so it is cleared for later tests in this process.
  platform::kernel::SetSystemRootForTesting(nullptr);
}

TEST(BlockList, HoldsTheServicesHostsOnceEachInLowerCase) {
  EXPECT_STREQ(g_BlockList[0], "127.0.0.1 www.corvane.com");
  std::set<std::string> hosts;
  for (LPCSTR entry : g_BlockList) {
    const std::string text = entry;
    // Searching backwards from position 0 can match only at the start; the prefix is 10
    // characters, hence substr(10).
    ASSERT_EQ(text.rfind("127.0.0.1 ", 0), 0u) << text;
    const std::string host = text.substr(10);
    // The leading dot refuses a host such as "notcorvane.com".
    EXPECT_TRUE(host == "corvane.com" || host.ends_with(".corvane.com")) << text;
    EXPECT_EQ(host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"), std::string::npos) << text;
    hosts.insert(host);
  }
  // The set drops duplicates, so a repeated host makes it smaller than the list.
  EXPECT_EQ(hosts.size(), static_cast<std::size_t>(BLOCK_LIST_COUNT));
}
