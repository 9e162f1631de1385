// The program sees one generator: rand and srand in a file that includes only platform/mfc.h are
// the runtime's, the one whose sequence the shades are drawn from.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/crt/crt_rand.h"

int RandFromMfcH();
void SrandFromMfcH(unsigned int nSeed);
int RandMaxFromMfcH();

TEST(ProgramRand, IsTheRuntimesGeneratorWithItsState) {
  EXPECT_EQ(RandMaxFromMfcH(), 0x7FFF);
  // A thread of its own starts unseeded, whatever other tests drew on this one.
  std::thread([] {
    std::vector<int> values;
    for (int i = 0; i < 3; ++i) values.push_back(RandFromMfcH());
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334}));

    // One state: a seed given by program code decides what the shades draw next, and the other
    // way round.
    SrandFromMfcH(7);
    const int first = platform::crt::Rand();
    platform::crt::Srand(7);
    EXPECT_EQ(RandFromMfcH(), first);
  }).join();
}
