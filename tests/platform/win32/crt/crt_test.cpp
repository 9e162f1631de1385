#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/crt/crt.h"

TEST(CrtRand, UnseededSequenceMatchesTheMicrosoftRuntime) {
  std::vector<int> values;
  std::thread([&] {
    for (int i = 0; i < 5; ++i) values.push_back(rand());
  }).join();
  EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(CrtRand, SeedIsPerThreadAndSrandRestarts) {
  std::thread([] {
    const int first = rand();
    rand();
    srand(1);
    EXPECT_EQ(rand(), first);
  }).join();
  int fresh = 0;
  std::thread([&] { fresh = rand(); }).join();
  EXPECT_EQ(fresh, 41);
  EXPECT_EQ(RAND_MAX, 0x7FFF);
}

TEST(CrtStricmp, ComparesLowerCasedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"Block Corvane", "block corvane", 0}, {"abc_", "ABCD", -1}, {"b", "A", 1}, {"", "", 0}, {"a", "ab", -1},
  };
  for (const Case& c : cases) {
    const int r = _stricmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}
