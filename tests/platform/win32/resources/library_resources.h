// A static library that carries a resource script of its own.
#pragma once

#include <string>

namespace testsupport {

// The text of the library's own data resource, empty when the program does not have it.
std::string LibraryResourceText();

}  // namespace testsupport
