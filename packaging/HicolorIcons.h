// Turns the images of a Windows .ico file into the PNG files of a hicolor icon theme folder
// (<size>x<size>/apps/<name>.png), so that menus, docks and the polkit prompt show the same
// pictures that the program embeds as its application icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace packaging {

// Writes one PNG per image of `ico` under `themeFolder`. `sizes` must name exactly the square
// sizes the icon holds: a size the icon lacks, an image it holds that is not named, or a
// non-square image is an error, so that the installed theme and the artwork cannot drift apart.
// Returns an empty string on success, else what is wrong.
std::string ExportHicolorIcons(std::span<const std::uint8_t> ico, const std::string& name,
                               const std::filesystem::path& themeFolder, const std::vector<int>& sizes);

}  // namespace packaging
