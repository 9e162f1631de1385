// Writes compiled resources as a C++ source file whose tables register themselves with the
// resource runtime when the program starts.
#pragma once

#include <string>
#include <string_view>

#include "tools/rc/script_compiler.h"

namespace platform::rc {

std::string EmitResourceSource(const CompiledScript& script, std::string_view scriptName);

}  // namespace platform::rc
