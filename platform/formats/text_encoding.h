// Narrow text as the resource script and the program's ANSI calls carry it (code page 1252, or
// UTF-8 where a script asks for code page 65001) and the UTF-16 text that resources store.
#pragma once

#include <string>
#include <string_view>

namespace platform::rc {

inline constexpr unsigned kCodePageAnsi = 1252;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Converts narrow text in `codePage` (1252 or 65001) to UTF-16. Returns false, with `error` set,
// for malformed UTF-8 or an unsupported code page.
bool NarrowToUtf16(std::string_view text, unsigned codePage, std::u16string& out, std::string& error);

// Converts UTF-16 to code page 1252, as the ANSI functions hand text to the program; characters
// the code page lacks become '?'.
std::string Utf16ToAnsi(std::u16string_view text);

}  // namespace platform::rc
