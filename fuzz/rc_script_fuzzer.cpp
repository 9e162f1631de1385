// The resource script compiler over arbitrary preprocessed scripts: every script compiles, or is
// refused with a CompileError naming where; nothing else may escape. What compiles is written out
// as the C++ source cbrc emits, with one table row for every resource, and every dialog resource
// goes through the dialog manager's template reader.
//
// Icons, bitmaps and data files are looked up beside the script, in fuzz/rc_files, which holds one
// small file of each kind. Inputs that could name files elsewhere (through a parent folder, or by
// an absolute path) are passed over, so that a run reads nothing outside the repository.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/win32/dialogs/Template.h"
#include "tools/rc/cpp_emitter.h"
#include "tools/rc/script_compiler.h"

using namespace platform::rc;

namespace {

constexpr std::uint16_t kTypeDialog = 5;

bool namesFilesElsewhere(std::string_view script) {
  for (std::string_view outside : {"../", "..\\", "\"/", "\"\\"}) {
    if (script.find(outside) != std::string_view::npos) return true;
  }
  return false;
}

// Whatever a script stores as a dialog reaches the dialog manager's reader, which must take it
// without fault. Not every such resource is a template: a data block of type 5 is stored as it is,
// as the Windows resource compiler stores it.
void readDialog(const CompiledResource& dialog) {
  // AddressSanitizer and UBSan watch the read; a result that is no template is a refusal.
  static_cast<void>(platform::dialogs::detail::ParseTemplate(dialog.data));
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (namesFilesElsewhere(text)) return -1;

  const ScriptOptions options{CB_FUZZ_RC_FILES "/fuzz.rc", {}};
  CompiledScript script;
  try {
    script = CompileScript(text, options);
  } catch (const CompileError& error) {
    FUZZ_CHECK(error.what()[0] != '\0', "an error says what is wrong");
    return 0;
  }
  for (const CompiledResource& resource : script.resources) {
    FUZZ_CHECK(resource.type.id != 0 || !resource.type.name.empty(), "every resource has a type");
    FUZZ_CHECK(resource.name.id != 0 || !resource.name.name.empty(), "every resource has a name");
    if (resource.type.name.empty() && resource.type.id == kTypeDialog) readDialog(resource);
  }
  const std::string source = EmitResourceSource(script, "fuzz.rc");
  FUZZ_CHECK(occurrences(source, ", kData") == script.resources.size(),
             "the emitted table has one row for every resource");
  return 0;
}
