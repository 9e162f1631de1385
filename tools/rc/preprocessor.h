// Runs the C preprocessor over a resource script first, as the Windows resource compiler does:
// RC_INVOKED defined, only the given include folders searched, no compiler-specific macros (so
// that words like "linux" in a script stay words).
#pragma once

#include <string>
#include <vector>

namespace platform::rc {

struct PreprocessorCommand {
  std::string program = "cc";  // a C compiler driver that understands -E
  std::vector<std::string> includeDirs;
  std::vector<std::string> defines;  // NAME or NAME=VALUE
};

// Returns false when the preprocessor could not run or reported errors (its messages have gone
// to our standard error); `error` then says which.
bool Preprocess(const PreprocessorCommand& command, const std::string& script, std::string& output,
                std::string& error);

}  // namespace platform::rc
