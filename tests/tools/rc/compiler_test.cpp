// The resource compiler: errors name the file and line they are on (through the preprocessor's
// line markers too), style expressions follow the resource compiler's NOT rule, and the cbrc
// tool answers bad input with a message and a non-zero exit while good input gives a source file
// and a depfile.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "dialog_reader.h"
#include "picture_fixtures.h"
#include "tools/rc/script_compiler.h"

namespace {

using platform::rc::CompileError;
using platform::rc::CompileScript;
namespace fs = std::filesystem;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(RcScriptCompiler, ErrorsNameTheirLine) {
  struct Case {
    const char* name;
    std::string script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"missing height", "\n1 DIALOGEX 0, 0, 10\nBEGIN\nEND\n", 2, "expected ','"},
      {"undefined symbol", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", IDC_NOPE, 1, 2, 3, 4\nEND\n", 3,
       "undefined symbol 'IDC_NOPE'"},
      {"unknown control", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n\n  EDITTEXT 5, 1, 2, 3, 4\nEND\n", 4,
       "unsupported control statement 'EDITTEXT'"},
      {"unterminated string", "STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", 3, "unterminated string"},
      {"font style without FONT", "7 DIALOGEX 0, 0, 10, 10\nSTYLE 0x40\nBEGIN\nEND\n", 1, "DS_SETFONT"},
      {"coordinate out of range", "1 DIALOGEX 0, 0, 40000, 10\nBEGIN\nEND\n", 1, "does not fit in 16 bits"},
      {"duplicate resource", "1 DIALOGEX 0,0,1,1\nBEGIN\nEND\n1 DIALOGEX 0,0,1,1\nBEGIN\nEND\n", 4,
       "duplicate resource 1"},
      {"duplicate string", "STRINGTABLE\nBEGIN\n 5 \"a\"\n 5 \"b\"\nEND\n", 4,
       "duplicate string identifier 5"},
      {"unsupported resource type", "\n\n1 MENU\nBEGIN\nEND\n", 3, "MENU resources are not supported"},
      {"missing END", "1 DIALOGEX 0,0,1,1\nBEGIN\n  LTEXT \"a\", 1, 1, 2, 3, 4\n", 3, "expected END"},
      {"number too large", "1 DIALOGEX 0x1FFFFFFFF, 0, 1, 1\n", 1, "does not fit in 32 bits"},
      {"line number too large", "\n# 2147483648 \"/tmp/test.rc\"\n", 2, "line number out of range"},
      {"line past the last number", "# 2147483647 \"/tmp/test.rc\"\n\n\n", std::numeric_limits<int>::max(),
       "line number out of range"},
      {"file name of a line marker not closed", "\n# 3 \"a.rc\\\"\n", 2, "malformed line marker"},
      {"unsupported code page", "#pragma code_page(437)\n1 RCDATA BEGIN 1 END\n", 1, "unsupported code page"},
      {"division by zero", "1 DIALOGEX 0, 4/0, 1, 1\nBEGIN\nEND\n", 1, "division by zero"},
      {"stray character", "1 DIALOGEX 0, 0, 1, 1 @\n", 1, "unexpected character '@'"},
      {"file name not quoted", "1 ICON app\n", 1, "expected a file name in quotes"},
      {"missing file", "\n5 BITMAP \"no/such/file.bmp\"\n", 2, "cannot find 'no/such/file.bmp'"},
      {"identifier 0", "0 RCDATA BEGIN 1 END\n", 1, "identifier 0 is not valid"},
      {"deep parentheses", "1 RCDATA BEGIN\n" + Repeat("(", 100000) + "1 END\n", 2, "nested too deeply"},
      {"deep negation", "1 RCDATA BEGIN\n" + Repeat("-", 100000) + "1 END\n", 2, "nested too deeply"},
      {"deep version blocks", "1 VERSIONINFO\nBEGIN\n" + Repeat("BLOCK \"x\" BEGIN\n", 100), 18,
       "nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CompileScript(c.script, {"/tmp/test.rc", {}});
      ADD_FAILURE() << "compiled without an error";
    } catch (const CompileError& e) {
      EXPECT_EQ(e.where().file, "/tmp/test.rc");
      EXPECT_EQ(e.where().line, c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RcScriptCompiler, LineMarkersMapErrorsToTheIncludedFile) {
  const char* preprocessed =
      "# 1 \"/src/app.rc\"\n"
      "1 RCDATA BEGIN 1 END\n"
      "# 1 \"/src/dialogs.rc2\" 1\n"
      "\n"
      "2 RCDATA BEGIN 2 END\n"
      "2 DIALOGEX 0, 0, 1\n"
      "# 4 \"/src/app.rc\" 2\n";
  try {
    CompileScript(preprocessed, {"/src/app.rc", {}});
    ADD_FAILURE() << "compiled without an error";
  } catch (const CompileError& e) {
    // The height is missing at the end of the dialog line of the included file.
    EXPECT_EQ(e.where().file, "/src/dialogs.rc2");
    EXPECT_EQ(e.where().line, 3);
  }
  try {
    CompileScript("# 1 \"/src/app.rc\"\n# 10 \"/src/res.h\" 1\n\n@\n", {"/src/app.rc", {}});
    ADD_FAILURE() << "compiled without an error";
  } catch (const CompileError& e) {
    EXPECT_EQ(e.where().file, "/src/res.h");
    EXPECT_EQ(e.where().line, 11);
  }
  // A quote or backslash in a name comes escaped.
  try {
    CompileScript("# 7 \"/src/a\\\"b\\\\c.rc\" 1\n@\n", {"/src/app.rc", {}});
    ADD_FAILURE() << "compiled without an error";
  } catch (const CompileError& e) {
    EXPECT_EQ(e.where().file, "/src/a\"b\\c.rc");
    EXPECT_EQ(e.where().line, 7);
  }
}

TEST(RcScriptCompiler, NarrowStringsFollowTheCodePage) {
  const auto script = CompileScript(
      "STRINGTABLE BEGIN 1 \"\xE9\x80\" END\n"
      "#pragma code_page(65001)\n"
      "STRINGTABLE BEGIN 2 \"\xC3\xA9\xE2\x82\xAC\" 3 L\"\\x263A\" END\n",
      {"t.rc", {}});
  // One string block: a length and the UTF-16 units for each of strings 0 to 15.
  ASSERT_EQ(script.resources.size(), 1u);
  const std::vector<std::uint8_t>& block = script.resources[0].data;
  const std::vector<std::uint8_t> expected = {0, 0,    2, 0,    0xE9, 0, 0xAC, 0x20, 2,
                                              0, 0xE9, 0, 0xAC, 0x20, 1, 0,    0x3A, 0x26};
  ASSERT_GE(block.size(), expected.size());
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + expected.size()), expected);
  EXPECT_THROW(CompileScript("#pragma code_page(65001)\n1 RCDATA BEGIN \"\xE9\" END\n", {"t.rc", {}}),
               CompileError);
}

// The style of the single control of a one-control dialog.
std::uint32_t ControlStyle(const std::string& control) {
  const auto script = CompileScript("1 DIALOGEX 0, 0, 9, 9\nBEGIN\n" + control + "\nEND\n", {"t.rc", {}});
  const auto dialog = testsupport::TemplateReader(script.resources.at(0).data).read();
  return dialog.controls.at(0).style;
}

TEST(RcScriptCompiler, StyleExpressionsStartFromTheStatementDefaults) {
  constexpr std::uint32_t kChildVisible = 0x50000000;
  constexpr std::uint32_t kTabStop = 0x00010000;
  constexpr std::uint32_t kGroup = 0x00020000;
  struct Case {
    const char* control;
    std::uint32_t style;
  };
  const Case cases[] = {
      {"PUSHBUTTON \"a\", 1, 0, 0, 1, 1", kChildVisible | kTabStop},
      {"DEFPUSHBUTTON \"a\", 1, 0, 0, 1, 1", kChildVisible | kTabStop | 1},
      {"PUSHBUTTON \"a\", 1, 0, 0, 1, 1, NOT 0x10000", kChildVisible},
      {"PUSHBUTTON \"a\", 1, 0, 0, 1, 1, 0x8000 | NOT 0x10000000", 0x40000000 | kTabStop | 0x8000},
      // NOT clears what the terms before it set; a later term sets it again.
      {"PUSHBUTTON \"a\", 1, 0, 0, 1, 1, NOT 0x10000 | 0x10000", kChildVisible | kTabStop},
      {"LTEXT \"a\", 1, 0, 0, 1, 1", kChildVisible | kGroup},
      {"CTEXT \"a\", 1, 0, 0, 1, 1, NOT 0x20000 | 0x80", kChildVisible | 1 | 0x80},
      {"RTEXT \"a\", 1, 0, 0, 1, 1", kChildVisible | kGroup | 2},
      {"GROUPBOX \"a\", 1, 0, 0, 1, 1", kChildVisible | 7},
      {"ICON 5, 1, 0, 0", kChildVisible | 3},
      {"CONTROL \"a\", 1, \"Button\", 0x0B, 0, 0, 1, 1", kChildVisible | 0x0B},
      {"CONTROL \"a\", 1, \"Static\", 0x0E | NOT 0x10000000, 0, 0, 1, 1", 0x40000000 | 0x0E},
      {"CONTROL \"a\", 1, \"Static\", (2 + 3) * 2 - 1 & 0xF, 0, 0, 1, 1", kChildVisible | 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(ControlStyle(c.control), c.style) << std::hex << ControlStyle(c.control);
  }
}

// ---- the cbrc tool, run as the build runs it ----

class CbrcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::path(RC_TEST_WORK_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }
  void write(const std::string& name, const testsupport::Bytes& bytes) {
    testsupport::WriteFile(m_dir / name, bytes);
  }

  // Runs cbrc on `script`; returns its exit status, with its messages in m_messages.
  int run(const std::string& script) {
    const fs::path log = m_dir / "messages.txt";
    const std::string command = std::string("'") + CBRC_PATH + "' --cpp '" + CB_C_COMPILER + "' " +
                                RC_INCLUDE_ARGS + " -o '" + (m_dir / "out.cpp").string() + "' --depfile '" +
                                (m_dir / "out.d").string() + "' '" + (m_dir / script).string() + "' >'" +
                                log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    m_messages = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path m_dir;
  std::string m_messages;
};

TEST_F(CbrcTool, GoodScriptGivesSourceAndDepfile) {
  write("ids.h", "#define IDI_APP 128\n#define IDD_X 100\n");
  write("app.ico", testsupport::AppIconFile());
  write("app.rc",
        "#include \"ids.h\"\n#include \"winres.h\"\n"
        "IDI_APP ICON \"app.ico\"\n"
        "IDD_X DIALOGEX 0, 0, 50, 20\nSTYLE WS_POPUP\nBEGIN\n  DEFPUSHBUTTON \"OK\", IDOK, 1, 1, 20, "
        "10\nEND\n");
  ASSERT_EQ(run("app.rc"), 0) << m_messages;
  EXPECT_TRUE(m_messages.empty()) << m_messages;

  std::stringstream source, deps;
  source << std::ifstream(m_dir / "out.cpp").rdbuf();
  deps << std::ifstream(m_dir / "out.d").rdbuf();
  // Three images and the group of the icon, then the dialog.
  EXPECT_NE(source.str().find("ResourceTableRegistration"), std::string::npos);
  EXPECT_NE(source.str().find("{14, nullptr, 128, nullptr, 1033"), std::string::npos) << source.str();
  EXPECT_NE(source.str().find("{5, nullptr, 100, nullptr, 1033"), std::string::npos);
  for (const char* file : {"app.rc", "ids.h", "winres.h", "app.ico"}) {
    EXPECT_NE(deps.str().find(file), std::string::npos) << file << " missing from\n" << deps.str();
  }
  EXPECT_EQ(deps.str().find((m_dir / "out.cpp").string() + ":"), 0u) << deps.str();
}

TEST_F(CbrcTool, IconGroupWritesImagesOf256PixelsAndMoreAsZero) {
  // A size byte holds up to 255; 0 stands for 256 or more, whose real size the image itself gives.
  write("big.ico", testsupport::MakeIcoFile({{16, 16, 32, testsupport::MakeIconDib(testsupport::AppIconPicture(16), 32)},
                                         {0, 0, 32, testsupport::MakePng(testsupport::AppIconPicture(256))},
                                         {0, 0, 32, testsupport::MakePng(testsupport::AppIconPicture(260))}}));
  const auto script = CompileScript("1 ICON \"big.ico\"\n", {(m_dir / "t.rc").string(), {}});
  const auto group = std::find_if(script.resources.begin(), script.resources.end(),
                                  [](const auto& r) { return r.type.id == 14; });
  ASSERT_NE(group, script.resources.end());
  ASSERT_EQ(group->data.size(), 6u + 3 * 14);
  const int expected[] = {16, 0, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(group->data[6 + 14 * i], expected[i]) << "width of image " << i;
    EXPECT_EQ(group->data[7 + 14 * i], expected[i]) << "height of image " << i;
  }
}

TEST_F(CbrcTool, BadInputIsAnErrorWithFileAndLine) {
  testsupport::Bytes badIcon = testsupport::AppIconFile();
  badIcon[2] = 9;  // not an icon directory
  write("bad.ico", badIcon);
  testsupport::Bytes shortBitmap = testsupport::MakeBmpFile(testsupport::LogoBitmapShape());
  shortBitmap.resize(shortBitmap.size() / 2);
  write("short.bmp", shortBitmap);
  write("inc.rc2", "\n\n10 DIALOGEX 0, 0, 1\nBEGIN\nEND\n");

  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"#include \"inc.rc2\"\n", "inc.rc2:3: error: expected ','"},
      {"\n1 ICON \"missing.ico\"\n", "case1.rc:2: error: cannot find 'missing.ico'"},
      {"\n\n1 ICON \"bad.ico\"\n", "case2.rc:3: error: bad.ico: not an icon file"},
      {"2 BITMAP \"short.bmp\"\n", "case3.rc:1: error: short.bmp: bitmap pixel rows are cut off"},
      {"#include \"nothing.h\"\n", "the preprocessor failed"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    const std::string name = "case" + std::to_string(i) + ".rc";
    write(name, cases[i].script);
    fs::remove(m_dir / "out.cpp");
    EXPECT_EQ(run(name), 1);
    EXPECT_NE(m_messages.find(cases[i].expected), std::string::npos) << m_messages;
    EXPECT_FALSE(fs::exists(m_dir / "out.cpp"));
  }
}

}  // namespace
