// The screen's resolution as the desktop publishes it in the X server's resource database.
#include <gtest/gtest.h>

#include "platform/display/x11/ScreenResolution.h"

namespace {

using platform::display::x11::DpiFromResources;

TEST(ScreenResolution, XftDpiOfTheResourceDatabase) {
  const struct {
    const char* resources;
    int dpi;
  } cases[] = {
      {nullptr, 96},                                   // no RESOURCE_MANAGER on the server
      {"", 96},
      {"Xcursor.size:\t24\n", 96},                     // other resources only
      {"Xft.dpi:\t144\n", 144},
      {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
      {"Xft.dpi: 120.4\n", 120},                       // fractions round
      {"Xft.dpi: 143.5\n", 144},
      {"*dpi: 168\n", 168},                            // a loose binding matches too
      {"Xft.dpi: 72\n", 96},                           // never below the unscaled screen
      {"Xft.dpi: 9600\n", 480},                        // nor beyond 500%
      {"Xft.dpi: large\n", 96},                        // not a number
      {"Xft.dpi: nan\n", 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resources ? c.resources : "(none)");
    EXPECT_EQ(DpiFromResources(c.resources), c.dpi);
  }
}

}  // namespace
