// Program code as the program writes it: this file includes platform/mfc.h and nothing else, and
// hands the runtime's generator, as that include gives it, to RandTest.cpp.
#include "platform/mfc.h"

int RandFromMfcH() { return rand(); }
void SrandFromMfcH(unsigned int nSeed) { srand(nSeed); }
int RandMaxFromMfcH() { return RAND_MAX; }
