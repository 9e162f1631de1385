// rand and srand as the Microsoft C runtime has them: a linear congruential generator giving
// 0..32767, seeded with 1 until srand is called, one seed per thread. The program's textures depend
// on this exact sequence, so glibc's wider generator will not do.
#pragma once

#include <cstdlib>  // first, so that the names below replace glibc's only in the program's code

namespace platform::crt {
int Rand();
void Srand(unsigned int seed);
}  // namespace platform::crt

#undef RAND_MAX
#define RAND_MAX 0x7FFF
#define rand platform::crt::Rand
#define srand platform::crt::Srand
