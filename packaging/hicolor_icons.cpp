// Build-time tool: hicolor_icons <icon.ico> <name> <theme folder> <size>...
// Writes <theme folder>/<size>x<size>/apps/<name>.png for every image of the icon.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packaging/HicolorIcons.h"

// Exits with 2 when the command line is wrong and with 1 when the icon cannot be read or exported.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <icon.ico> <name> <theme folder> <size>...\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> ico{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A file that did not open has its fail bit set without end-of-file, so it is reported here
  // instead of as an empty icon.
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<int> sizes;
  for (int i = 4; i < argc; ++i) {
    std::size_t used = 0;
    int size = 0;
    try {
      size = std::stoi(argv[i], &used);
    } catch (const std::exception&) {
    }
    // For "48px" stoi stops after two characters and the 'p' left over refuses it; when stoi
    // throws, as for "abc", size is still 0 and is refused too.
    if (used == 0 || argv[i][used] != '\0' || size <= 0) {
      std::fprintf(stderr, "%s: \"%s\" is not a size in pixels\n", argv[0], argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  if (const std::string error = packaging::ExportHicolorIcons(ico, argv[2], argv[3], sizes); !error.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.c_str());
    return 1;
  }
  return 0;
}
