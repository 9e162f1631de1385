// Pieces shared by the kernel files of the layer; not part of the program's surface.
#pragma once

#include <string>

#include "platform/fileedit/fileedit_internal.h"
#include "platform/win32/windef.h"

namespace platform::kernel {

using fileedit::UniqueFd;

// Translates an errno value into the system error code Windows gives for the same failure;
// `otherwise` covers the values that have no closer match (a read or a write fault).
DWORD ErrorFromErrno(int error, DWORD otherwise);

// The folder for temporary files, ending with a separator (what GetTempPathA reports).
using fileedit::TempFolder;

}  // namespace platform::kernel
