/*
 * Parses resource text into a temporary Xrm database and turns one entry into a bounded whole DPI,
 * falling back to 96 at each failing step.
 */
#include "platform/display/x11/ScreenResolution.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::display::x11 {

namespace {

constexpr int kDefaultDpi = 96;
constexpr int kLargestDpi = 480;

int DpiFromValue(const char* text) {
  char* end = nullptr;
  const double dpi = std::strtod(text, &end);
  if (end == text || !std::isfinite(dpi)) return kDefaultDpi;
  // Clamping before rounding keeps huge values within int: 1e9 gives 480, 120.5 gives 121.
  return static_cast<int>(std::lround(std::clamp(dpi, static_cast<double>(kDefaultDpi), double{kLargestDpi})));
}

}  // namespace

int DpiFromResources(const char* resources) {
  if (resources == nullptr) return kDefaultDpi;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return kDefaultDpi;
  char* type = nullptr;
  XrmValue value{};
  int dpi = kDefaultDpi;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    // The value points into the database, so it is parsed before that is destroyed.
    dpi = DpiFromValue(value.addr);
  }
  XrmDestroyDatabase(database);
  return dpi;
}

}  // namespace platform::display::x11
