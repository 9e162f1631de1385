// Tests: the accessible objects of the layer's windows, read in-process with ATK's own calls and
// no bus.
#pragma once

#include "platform/win32/user/user.h"

#include <atk/atk.h>

namespace platform::accessibility {

// Makes the tree for the calling thread and installs its window observer, without the bridge.
void StartForTesting();
// Removes the tree again.
void StopForTesting();
// The application object and the object of one window (null for a window not on the bus).
AtkObject* RootForTesting();
AtkObject* ObjectForTesting(HWND hwnd);

}  // namespace platform::accessibility
