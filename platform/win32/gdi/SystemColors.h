// System colours as pixels and the brush values FillRect accepts for them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/gdi/gdi.h"

namespace platform::gdi {

std::uint32_t SysColorPixel(int index);
// The colour a brush paints: a brush object, or a system colour given as (HBRUSH)(COLOR_* + 1) as
// window classes and FillRect allow. Empty for a hollow brush; false when the handle is invalid.
bool ResolveBrush(HBRUSH brush, std::optional<std::uint32_t>& pixel);

}  // namespace platform::gdi
