// The dialog manager's own calls, which are not Win32: checking a template and the base units of a
// font, for the MFC core and the tests. The program does not include this header.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win32/dialogs/dialogs.h"

namespace platform::dialogs {

// A dialog template checked against its size: what FindResource/SizeofResource give. Returns
// false for a truncated or malformed template (counts past the end, a bad signature).
bool IsValidDialogTemplate(std::span<const std::uint8_t> data);

// The dialog base units (baseX, baseY) Windows derives from a font: the average width of the 52
// letters, rounded, and the cell height.
SIZE DialogBaseUnitsOfFont(HFONT font);

}  // namespace platform::dialogs
