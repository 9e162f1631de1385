// Writes the icon and bitmap files that the test resource script references into the folder
// given on the command line.
#include <cstdio>
#include <string>

#include "picture_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rc_fixture_writer DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  using namespace testsupport;
  const bool ok = WriteFile(dir + "/app.ico", AppIconFile()) &&
                  WriteFile(dir + "/mask.ico", MaskIconFile()) &&
                  WriteFile(dir + "/banner.bmp", MakeBmpFile(BannerBitmapShape())) &&
                  WriteFile(dir + "/logo.bmp", MakeBmpFile(LogoBitmapShape()));
  if (!ok) std::fprintf(stderr, "rc_fixture_writer: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
