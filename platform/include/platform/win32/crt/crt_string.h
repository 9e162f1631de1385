// String functions of the Microsoft C runtime that glibc lacks or names differently.
#pragma once

namespace platform::crt {
// _stricmp: compares the strings lower-cased in the "C" locale, so '_' (0x5F) sorts below letters.
int Stricmp(const char* a, const char* b);
}  // namespace platform::crt

#define _stricmp platform::crt::Stricmp
#define _strcmpi platform::crt::Stricmp
#define _tcsicmp platform::crt::Stricmp
