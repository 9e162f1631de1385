// The accessibility module's one call for the layer's start-up: the program's windows on the
// desktop's accessibility bus (AT-SPI 2) through ATK and its bridge, as Windows' accessibility
// proxies expose a program's standard controls without its help. The program does not include
// this header.
#pragma once

namespace platform::accessibility {

// Called once on the UI thread after the display is chosen and before the first window. Where no
// accessibility bus can be there (no session bus and no bus address in the environment) it returns
// at once and costs nothing more; otherwise the window layer's message wait serves the bus from
// then on.
void StartAccessibility();

}  // namespace platform::accessibility
