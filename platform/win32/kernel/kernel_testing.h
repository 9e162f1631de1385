// The kernel layer's calls for in-process tests, which are not Win32. The layer and the tests
// include this header; the program does not, so that platform/mfc.h shows it the Win32 surface
// and nothing of the layer's inside.
#pragma once

#include "platform/win32/kernel/kernel.h"

namespace platform::kernel {

// Makes GetWindowsDirectoryA report `root` (a folder) instead of "/", so that the hosts file can
// be pointed at a temporary folder. nullptr or "" restores "/".
void SetSystemRootForTesting(const char* root);

}  // namespace platform::kernel
