#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/formats/bmp_reader.h"
#include "platform/formats/dib.h"
#include "platform/formats/ico_reader.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/resources/registry.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/resources/resources_internal.h"
#include "platform/win32/user/user.h"

namespace platform::rc {

namespace {

// One image of an icon group directory (GRPICONDIRENTRY).
struct GroupImage {
  int width;
  int height;
  int bitCount;
  WORD id;
};

constexpr std::size_t kGroupHeader = 6;
constexpr std::size_t kGroupEntry = 14;

std::vector<GroupImage> readGroup(std::span<const std::uint8_t> group) {
  std::vector<GroupImage> images;
  if (group.size() < kGroupHeader || ReadU16(group, 2) != 1) return images;
  const std::size_t count = ReadU16(group, 4);
  for (std::size_t i = 0; i < count && kGroupHeader + (i + 1) * kGroupEntry <= group.size(); ++i) {
    const std::size_t at = kGroupHeader + i * kGroupEntry;
    // A size byte of 0 stands for 256 pixels.
    images.push_back({group[at] == 0 ? 256 : group[at], group[at + 1] == 0 ? 256 : group[at + 1],
                      ReadU16(group, at + 6), ReadU16(group, at + 12)});
  }
  return images;
}

// The best image for cx x cy: the same size if there is one, else the smallest larger one (a
// picture shrinks better than it grows), else the largest smaller one; among equals the deepest.
const GroupImage* bestFit(const std::vector<GroupImage>& images, int cx, int cy) {
  auto key = [&](const GroupImage& image) {
    const long long area = static_cast<long long>(image.width) * image.height;
    const long long wanted = static_cast<long long>(cx) * cy;
    const bool covers = image.width >= cx && image.height >= cy;
    return std::make_tuple(covers ? 0 : 1, covers ? area - wanted : wanted - area, -image.bitCount);
  };
  const auto best =
      std::min_element(images.begin(), images.end(),
                       [&](const GroupImage& a, const GroupImage& b) { return key(a) < key(b); });
  return best == images.end() ? nullptr : &*best;
}

gdi::Surface toSurface(Picture picture) {
  gdi::Surface surface;
  surface.width = picture.width;
  surface.height = picture.height;
  surface.pixels = std::move(picture.pixels);
  return surface;
}

// The sizes an icon group holds, each once, smallest first.
std::vector<SIZE> IconGroupSizes(HMODULE module, LPCSTR name) {
  const FoundResource group = FindResourceData(module, name, RT_GROUP_ICON);
  std::vector<SIZE> sizes;
  if (!group.found) return sizes;
  for (const GroupImage& image : readGroup(group.data)) {
    const SIZE size{image.width, image.height};
    const bool known = std::any_of(sizes.begin(), sizes.end(),
                                   [&](const SIZE& s) { return s.cx == size.cx && s.cy == size.cy; });
    if (!known) sizes.push_back(size);
  }
  std::sort(sizes.begin(), sizes.end(),
            [](const SIZE& a, const SIZE& b) { return a.cx * a.cy < b.cx * b.cy; });
  return sizes;
}

// Shared images (LoadIcon, LR_SHARED) by kind, resource name and size; they live as long as the
// program and are never destroyed, as shared icons on Windows.
struct SharedKey {
  UINT type;
  std::string name;
  int cx;
  int cy;
  auto operator<=>(const SharedKey&) const = default;
};

struct SharedImages {
  std::mutex mutex;
  std::map<SharedKey, HANDLE> handles;
};

SharedImages& sharedImages() {
  static SharedImages instance;
  return instance;
}

std::string nameKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    std::string key(1, '#');
    key += std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
    return key;
  }
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

HANDLE makeImage(HMODULE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_ICON) {
    const bool ownSize = cx == 0 && cy == 0 && !(flags & LR_DEFAULTSIZE);
    if (cx == 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(SM_CYICON);
    std::optional<Picture> picture = LoadIconPicture(module, name, cx, cy, !ownSize);
    if (!picture) return nullptr;
    // A shared icon keeps its resource, so that drawn at another size it shows that size's image.
    gdi::IconImageAt imageAt;
    if (flags & LR_SHARED) {
      const bool numbered = IS_INTRESOURCE(name);
      imageAt = [module, numbered, number = numbered ? name : nullptr,
                 text = numbered ? std::string() : std::string(name)](int width, int height) {
        std::optional<Picture> image = LoadIconPicture(module, numbered ? number : text.c_str(), width, height, true);
        return image ? std::optional<gdi::Surface>(toSurface(std::move(*image))) : std::nullopt;
      };
    }
    return reinterpret_cast<HANDLE>(gdi::CreateIconFromSurface(
        toSurface(std::move(*picture)), std::move(imageAt), IconGroupSizes(module, name)));
  }
  if (type == IMAGE_BITMAP) {
    std::optional<Picture> picture = LoadBitmapPicture(module, name);
    if (!picture) return nullptr;
    if (cx != 0 || cy != 0) {
      const int width = cx != 0 ? cx : picture->width, height = cy != 0 ? cy : picture->height;
      *picture = ScalePicture(std::move(*picture), width, height);
      if (picture->pixels.empty()) return nullptr;
    }
    return reinterpret_cast<HANDLE>(gdi::CreateBitmapFromSurface(toSurface(std::move(*picture))));
  }
  return nullptr;  // cursors and metafiles are not resources of this program
}

}  // namespace

std::optional<Picture> LoadIconPicture(HMODULE module, LPCSTR name, int cx, int cy, bool scaleToSize) {
  const FoundResource group = FindResourceData(module, name, RT_GROUP_ICON);
  if (!group.found || cx <= 0 || cy <= 0) return std::nullopt;
  const std::vector<GroupImage> images = readGroup(group.data);
  const GroupImage* best = bestFit(images, cx, cy);
  if (best == nullptr) return std::nullopt;
  const FoundResource image = FindSiblingResource(group, MAKEINTRESOURCEA(best->id), RT_ICON);
  if (!image.found) return std::nullopt;
  DecodeResult decoded = DecodeIconImage(image.data);
  if (!decoded.ok()) return std::nullopt;
  if (!scaleToSize) return std::move(decoded.picture);
  Picture scaled = ScalePicture(std::move(decoded.picture), cx, cy);
  if (scaled.pixels.empty()) return std::nullopt;
  return scaled;
}

std::optional<Picture> LoadBitmapPicture(HMODULE module, LPCSTR name) {
  const FoundResource dib = FindResourceData(module, name, RT_BITMAP);
  if (!dib.found) return std::nullopt;
  DecodeResult decoded = DecodePackedDib(dib.data);
  if (!decoded.ok()) return std::nullopt;
  return std::move(decoded.picture);
}

}  // namespace platform::rc

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  // A NULL instance asks for a system image or (LR_LOADFROMFILE) a file; the program has neither.
  if (instance == nullptr || !platform::rc::IsProgramModule(instance) || name == nullptr ||
      (flags & LR_LOADFROMFILE)) {
    return nullptr;
  }
  if (!(flags & LR_SHARED)) return platform::rc::makeImage(instance, name, type, cx, cy, flags);

  auto& shared = platform::rc::sharedImages();
  // The key holds the size asked for in pixels, so that a default size follows the resolution.
  if (type == IMAGE_ICON && (flags & LR_DEFAULTSIZE)) {
    if (cx == 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(SM_CYICON);
  }
  const platform::rc::SharedKey key{type, platform::rc::nameKey(name), cx, cy};
  std::lock_guard lock(shared.mutex);
  if (const auto it = shared.handles.find(key); it != shared.handles.end()) return it->second;
  HANDLE image = platform::rc::makeImage(instance, name, type, cx, cy, flags);
  if (image != nullptr) shared.handles.emplace(key, image);
  return image;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  return reinterpret_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return reinterpret_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}
