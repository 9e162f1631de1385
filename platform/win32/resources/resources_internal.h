// The resource runtime's own calls, which are not Win32: the manifest's requested execution level for
// the start-up, the version block, and the decoded pictures behind LoadImage. The layer and the tests
// include this header; the program does not.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/formats/picture.h"
#include "platform/win32/resources/resources.h"

namespace platform::rc {

// The text of the program's manifest (RT_MANIFEST 1), empty when it has none.
std::string_view ManifestText(HMODULE module = nullptr);

// The level the manifest's requestedExecutionLevel element asks for ("requireAdministrator",
// "highestAvailable", "asInvoker"), empty when it names none.
std::string RequestedExecutionLevel(std::string_view manifest);

// True when the program's manifest asks to run with administrator rights.
bool ManifestRequiresAdministrator(HMODULE module = nullptr);

// A version block: the fixed part, the translations and the string tables.
struct VersionInfo {
  VS_FIXEDFILEINFO fixed{};
  std::vector<std::pair<WORD, WORD>> translations;  // language, code page
  // String tables by their key ("040904b0": language and code page in hex), then by value name.
  std::map<std::string, std::map<std::string, std::string>> stringTables;

  // A value of the first string table that has it (code page 1252), empty when none does.
  std::string stringValue(std::string_view name) const;
};

// Reads a version resource, checking every length against the data; nullopt when malformed.
std::optional<VersionInfo> ParseVersionResource(std::span<const std::uint8_t> data);

// The version block of the program (VS_VERSION_INFO, type RT_VERSION).
std::optional<VersionInfo> LoadVersionInfo(HMODULE module = nullptr);

// The decoded pictures behind LoadImage, without making GDI objects. An icon is the image of the
// group that best fits cx x cy, scaled to that size when `scaleToSize` is set.
std::optional<Picture> LoadIconPicture(HMODULE module, LPCSTR name, int cx, int cy, bool scaleToSize);
std::optional<Picture> LoadBitmapPicture(HMODULE module, LPCSTR name);

}  // namespace platform::rc
