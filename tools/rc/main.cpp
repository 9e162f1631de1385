// cbrc: the resource compiler. Preprocesses a resource script, compiles it and writes the
// resources as a C++ source file, plus a depfile naming every file the output depends on.
//
//   cbrc [--cpp PROGRAM] [-I DIR]... [-D NAME[=VALUE]]... -o OUT.cpp [--depfile OUT.d] SCRIPT.rc
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/rc/cpp_emitter.h"
#include "tools/rc/preprocessor.h"
#include "tools/rc/script_compiler.h"

namespace {

namespace fs = std::filesystem;
using platform::rc::CompiledScript;
using platform::rc::CompileError;

// An empty string means the option was not given. The preprocessor's program keeps its own default
// unless --cpp replaces it.
struct Arguments {
  platform::rc::PreprocessorCommand preprocessor;
  std::string output;
  std::string depfile;
  std::string script;
};

// Options and the script may come in any order. A second script name, or an unknown option, ends
// in the bad argument message. On false the reason has already been printed.
bool parseArguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the following argument and advances i, so the loop does not read it again as an
    // option. Fails when nothing follows.
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    // -IDIR and -I DIR alike.
    auto listValue = [&](std::vector<std::string>& list) {
      // "-Ires" leaves "res" here; a bare "-I" leaves nothing, and the next argument is used.
      std::string v = arg.substr(2);
      if (v.empty() && !value(v)) return false;
      list.push_back(v);
      return true;
    };
    bool ok = true;
    if (arg == "-o") {
      ok = value(args.output);
    } else if (arg == "--depfile") {
      ok = value(args.depfile);
    } else if (arg == "--cpp") {
      ok = value(args.preprocessor.program);
    } else if (arg.starts_with("-I")) {
      ok = listValue(args.preprocessor.includeDirs);
    } else if (arg.starts_with("-D")) {
      ok = listValue(args.preprocessor.defines);
    } else if (!arg.starts_with('-') && args.script.empty()) {
      args.script = arg;
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << "cbrc: bad argument '" << arg << "'\n";
      return false;
    }
  }
  if (args.output.empty() || args.script.empty()) {
    std::cerr << "usage: cbrc [--cpp PROGRAM] [-I DIR]... [-D NAME[=VALUE]]... -o OUT.cpp [--depfile OUT.d] "
                 "SCRIPT.rc\n";
    return false;
  }
  return true;
}

// Writes through a temporary sibling and renames it, so that a failed run never leaves a
// half-written file that a later build would take as up to date.
bool writeFile(const std::string& path, const std::string& content) {
  // The sibling shares the target's folder, so the rename stays within one file system and can
  // replace the target in one step.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The flush is checked as well, because a full disk may show only when buffered data is
    // written out. The enclosing block closes the stream before the rename.
    if (!(out << content) || !out.flush()) {
      std::cerr << "cbrc: cannot write '" << temporary << "'\n";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    std::cerr << "cbrc: cannot write '" << path << "': " << ec.message() << "\n";
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

std::string depfileEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Paths are made absolute and normalised, so the rule holds whatever folder the build reads it
// from.
std::string depfileText(const std::string& output, const CompiledScript& script) {
  std::string text = depfileEscape(fs::absolute(output).lexically_normal().string()) + ":";
  for (const std::string& file : script.dependencies) {
    text += " \\\n  " + depfileEscape(fs::absolute(file).lexically_normal().string());
  }
  return text + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!parseArguments(argc, argv, args)) return 2;
  // Done before preprocessing, so that line markers, error messages and the search for resource
  // files use the full path.
  args.script = fs::absolute(args.script).lexically_normal().string();

  std::string preprocessed, error;
  if (!platform::rc::Preprocess(args.preprocessor, args.script, preprocessed, error)) {
    std::cerr << "cbrc: " << error << "\n";
    return 1;
  }
  CompiledScript script;
  try {
    script = platform::rc::CompileScript(preprocessed, {args.script, args.preprocessor.includeDirs});
  } catch (const CompileError& e) {
    std::cerr << e.where().file << ":" << e.where().line << ": error: " << e.what() << "\n";
    return 1;
  }
  if (!writeFile(args.output,
                 platform::rc::EmitResourceSource(script, fs::path(args.script).filename().string()))) {
    return 1;
  }
  // Written last: a depfile is produced only once the output it describes is in place. The exit
  // status is 2 for bad arguments and 1 for later failures.
  if (!args.depfile.empty() && !writeFile(args.depfile, depfileText(args.output, script))) return 1;
  return 0;
}
