// rand and srand as the Microsoft C runtime has them: a linear congruential generator giving
// 0..32767, seeded with 1 until srand is called, one seed per thread. The program's textures depend
// on this exact sequence, so glibc's wider generator will not do.
#pragma once

// First, every standard header that names rand or srand itself (<stdlib.h> with its using
// declarations, random_shuffle in <algorithm>): the names below then replace glibc's only in the
// program's code, whatever it includes after this file.
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

namespace platform::crt {
// The generator's step, state = state * RandMultiplier + RandIncrement (mod 2^32); each value is
// bits 16 to 30 of the new state. Code that follows the sequence in bulk (the shade noise)
// computes with the same numbers.
inline constexpr unsigned int RandMultiplier = 214013u;
inline constexpr unsigned int RandIncrement = 2531011u;

int Rand();
void Srand(unsigned int seed);
}  // namespace platform::crt

#undef RAND_MAX
#define RAND_MAX 0x7FFF
#define rand platform::crt::Rand
#define srand platform::crt::Srand
