// The resource script compiler over arbitrary preprocessed scripts: every script compiles, or is
// refused with a CompileError naming where; nothing else may escape. What compiles is written out
// as the C++ source cbrc emits, every dialog template it builds must read back through the dialog
// manager, and every string table block holds its sixteen counted strings exactly.
//
// Icons, bitmaps and data files are looked up beside the script, in fuzz/rc_files, which holds one
// small file of each kind. Inputs that could name files elsewhere (through a parent folder, or by
// an absolute path) are passed over, so that a run reads nothing outside the repository.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/rc/compiler/cpp_emitter.h"
#include "platform/rc/compiler/script_compiler.h"
#include "platform/win32/dialogs/Template.h"

using namespace platform::rc;

namespace {

constexpr std::uint16_t kTypeDialog = 5;
constexpr std::uint16_t kTypeString = 6;

bool namesFilesElsewhere(std::string_view script) {
  for (std::string_view outside : {"../", "..\\", "\"/", "\"\\"}) {
    if (script.find(outside) != std::string_view::npos) return true;
  }
  return false;
}

void checkStringBlock(const CompiledResource& block) {
  FUZZ_CHECK(block.data.size() % 2 == 0, "a string block is made of UTF-16 units");
  std::size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    FUZZ_CHECK(block.data.size() - at >= 2, "every string of a block has its length");
    const std::size_t length = block.data[at] | (block.data[at + 1] << 8);
    at += 2;
    FUZZ_CHECK((block.data.size() - at) / 2 >= length, "a string lies inside its block");
    at += 2 * length;
  }
  FUZZ_CHECK(at == block.data.size(), "a block ends with its sixteenth string");
}

void checkDialog(const CompiledResource& dialog) {
  const auto parsed = platform::dialogs::detail::ParseTemplate(dialog.data);
  FUZZ_CHECK(parsed.has_value(), "the dialog manager reads every template the compiler writes");
  FUZZ_CHECK(parsed->extended, "DIALOGEX makes an extended template");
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
    if (!resource.type.name.empty()) continue;
    if (resource.type.id == kTypeDialog) checkDialog(resource);
    if (resource.type.id == kTypeString) checkStringBlock(resource);
  }
  const std::string source = EmitResourceSource(script, "fuzz.rc");
  FUZZ_CHECK(!source.empty(), "the emitted source is never empty");
  return 0;
}
