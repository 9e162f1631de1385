// Writes the icons of the control tests' resource script: one square 32-bit image per file, a
// filled disc of the file's colour on a transparent ground, with an inner square of a second
// colour, so that pictures of different icons (and their greyed forms) tell apart.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct IconPlan {
  const char* file;
  int size;
  std::uint32_t disc;   // 0xRRGGBB
  std::uint32_t inner;  // 0xRRGGBB
};

constexpr IconPlan kIcons[] = {
    {"help.ico", 24, 0x2060C0, 0xFFFFFF},          {"help_hover.ico", 24, 0x40A0FF, 0xFFFFFF},
    {"block.ico", 32, 0xC02020, 0xFFFFFF},         {"block_disabled.ico", 32, 0x808080, 0xC0C0C0},
    {"block_hover.ico", 34, 0xFF4040, 0xFFFF00},   {"unblock.ico", 32, 0x20A020, 0xFFFFFF},
    {"unblock_disabled.ico", 32, 0x707070, 0xB0B0B0}, {"unblock_hover.ico", 34, 0x40E040, 0xFFFF00},
    {"blocked.ico", 128, 0xD02020, 0xFFE0E0},      {"blocked_hover.ico", 130, 0xFF3030, 0xFFFF80},
    {"unblocked.ico", 128, 0x2080D0, 0xE0F0FF},    {"unblocked_hover.ico", 130, 0x30A0FF, 0xFFFF80},
};

// Icon files are little-endian, so the low byte goes first: 0x1234 is stored as 34 12.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Builds the bitmap first, because the directory entry written ahead of it in the file needs its
// size.
std::vector<std::uint8_t> MakeIcon(const IconPlan& plan) {
  const int n = plan.size;
  // One bit per pixel, with rows padded to four bytes: 24 pixels take 4 bytes, 34 take 8 and 130
  // take 20.
  const int maskStride = ((n + 31) / 32) * 4;
  std::vector<std::uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, static_cast<std::uint32_t>(n));
  Put32(dib, static_cast<std::uint32_t>(2 * n));  // colour image and AND mask
  Put16(dib, 1);
  Put16(dib, 32);
  // Completes the 40-byte header; zero here means uncompressed, with no palette.
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * n, 0);
  const int c = n / 2;
  // For n = 32 the centre is 16 and the radius 15, so row 0 and column 0 stay wholly transparent.
  const int r2 = (n / 2 - 1) * (n / 2 - 1);
  for (int row = n - 1; row >= 0; --row) {  // bottom-up
    for (int x = 0; x < n; ++x) {
      const int dx = x - c;
      const int dy = row - c;
      const bool inDisc = dx * dx + dy * dy <= r2;
      // For n = 32 this spans -5 to 4 on both axes, a square of 10 pixels.
      const bool inInner = dx >= -n / 6 && dx < n / 6 && dy >= -n / 6 && dy < n / 6;
      std::uint32_t rgb = inInner ? plan.inner : plan.disc;
      const int memoryRow = n - 1 - row;
      if (!inDisc) {
        rgb = 0;
        // The mask is bottom-up like the colours, hence memoryRow. The leftmost pixel is the
        // highest bit: x = 10 sets 0x20 in byte 1.
        mask[static_cast<std::size_t>(memoryRow) * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      // Stored as blue, green, red, alpha. Pixels outside the disc are black with their mask bit
      // set, so they are also transparent to drawing that ignores alpha.
      dib.push_back(static_cast<std::uint8_t>(rgb));
      dib.push_back(static_cast<std::uint8_t>(rgb >> 8));
      dib.push_back(static_cast<std::uint8_t>(rgb >> 16));
      dib.push_back(inDisc ? 255 : 0);
    }
  }
  dib.insert(dib.end(), mask.begin(), mask.end());

  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 1);
  // The size field is a single byte, in which 0 stands for 256.
  file.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
  file.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
  file.push_back(0);
  file.push_back(0);
  Put16(file, 1);
  Put16(file, 32);
  Put32(file, static_cast<std::uint32_t>(dib.size()));
  // The image follows the 6-byte directory and its one 16-byte entry, at offset 22.
  Put32(file, 6 + 16);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // Stops at the first file that cannot be written and leaves the earlier ones in place. The
  // output folder must already exist, as fopen does not create it.
  for (const IconPlan& plan : kIcons) {
    const std::string path = std::string(argv[1]) + "/" + plan.file;
    const std::vector<std::uint8_t> bytes = MakeIcon(plan);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      if (f != nullptr) std::fclose(f);
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
