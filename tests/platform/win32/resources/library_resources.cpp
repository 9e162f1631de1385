/*
 * Finds raw data resource 300 through the null module and copies its bytes, counted by
 * SizeofResource, into a string.
 */
#include "library_resources.h"

#include "platform/win32/resources/resources.h"

namespace testsupport {

std::string LibraryResourceText() {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCE(300), RT_RCDATA);
  if (found == nullptr) return {};
  const auto* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(text, SizeofResource(nullptr, found));
}

}  // namespace testsupport
