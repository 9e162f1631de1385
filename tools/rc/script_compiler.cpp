/*
 * Turns a preprocessed resource script into a list of binary resources. run() lets the lexer split
 * the whole text, then walks the tokens once: statement() reads a name and a type and passes
 * control to the method for that type, which parses the options and body, builds the bytes and
 * calls add(). Strings are gathered in m_strings and become resources after the last statement,
 * because one block may draw on several tables. An error in the script is thrown as a
 * CompileError, so the first one ends the run.
 */
#include "tools/rc/script_compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/formats/bmp_reader.h"
#include "platform/formats/ico_reader.h"
#include "tools/rc/binary_writer.h"
#include "tools/rc/dialog_template.h"
#include "tools/rc/version_resource.h"

namespace platform::rc {

namespace {

namespace fs = std::filesystem;

// Resource types, as MAKEINTRESOURCE numbers.
constexpr std::uint16_t kTypeBitmap = 2;
constexpr std::uint16_t kTypeIcon = 3;
constexpr std::uint16_t kTypeDialog = 5;
constexpr std::uint16_t kTypeString = 6;
constexpr std::uint16_t kTypeRcData = 10;
// One ICON statement yields both kinds: a group under the script's name and a kTypeIcon resource
// per image.
constexpr std::uint16_t kTypeGroupIcon = 14;
constexpr std::uint16_t kTypeVersion = 16;

// English with the US sublanguage: (0x01 << 10) | 0x09.
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

// Window and dialog style bits the compiler itself adds, as the Windows resource compiler does.
constexpr std::uint32_t kWsPopup = 0x80000000;
constexpr std::uint32_t kWsChild = 0x40000000;
constexpr std::uint32_t kWsVisible = 0x10000000;
// Contains the kWsBorder bit, so a caption brings a border with it.
constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kWsSysMenu = 0x00080000;
constexpr std::uint32_t kWsGroup = 0x00020000;
constexpr std::uint32_t kWsTabStop = 0x00010000;
constexpr std::uint32_t kDsSetFont = 0x40;
constexpr std::uint32_t kDefaultCharset = 1;

// Predefined window classes that templates name by atom.
constexpr std::uint16_t kAtomButton = 0x80;
constexpr std::uint16_t kAtomStatic = 0x82;
// The order is the atom order: windowClass() adds the index to 0x80, so EDIT at index 1 is 0x81.
// An entry moved or inserted would change the atoms written.
constexpr std::array<std::string_view, 6> kClassAtoms = {"BUTTON",  "EDIT",      "STATIC",
                                                         "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// The control statements and the styles each starts from (WS_CHILD | WS_VISIBLE come on top).
struct ControlStatement {
  std::string_view keyword;
  std::uint16_t atom;
  // control() uses these bits as the starting value of the style expression, so a script can
  // remove one with NOT.
  std::uint32_t defaultStyle;
};
// CONTROL and ICON are missing because their arguments come in another order; control() handles
// them before it searches this table.
constexpr std::array<ControlStatement, 6> kControlStatements = {{
    {"PUSHBUTTON", kAtomButton, 0x0 | kWsTabStop},     // BS_PUSHBUTTON
    {"DEFPUSHBUTTON", kAtomButton, 0x1 | kWsTabStop},  // BS_DEFPUSHBUTTON
    {"GROUPBOX", kAtomButton, 0x7},                    // BS_GROUPBOX
    {"LTEXT", kAtomStatic, 0x0 | kWsGroup},            // SS_LEFT
    {"CTEXT", kAtomStatic, 0x1 | kWsGroup},            // SS_CENTER
    {"RTEXT", kAtomStatic, 0x2 | kWsGroup},            // SS_RIGHT
}};
constexpr std::uint32_t kSsIcon = 0x3;

// Memory flags of 16-bit Windows that scripts may still carry; they mean nothing now.
constexpr std::array<std::string_view, 9> kMemoryFlags = {
    "PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE", "SHARED", "NONSHARED"};
// Standard resource types this compiler does not build; naming one is an error, not a custom type.
constexpr std::array<std::string_view, 8> kUnsupportedTypes = {
    "DIALOG", "MENU", "MENUEX", "ACCELERATORS", "CURSOR", "MESSAGETABLE", "FONT", "ANICURSOR"};

// 64 MiB, tested before the file is read into memory.
constexpr std::uintmax_t kMaxResourceFile = 64u << 20;
constexpr int kMaxNesting = 256;      // operators and parentheses in one expression
// Counted with the same m_depth as expressions. No expression is open when a block begins, so the
// count at that point is the number of open blocks.
constexpr int kMaxBlockNesting = 16;  // BLOCK statements in a version block

// Resource names and custom types are stored in this form, which lets checkDuplicates() compare
// them exactly and still ignore case.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Used for the "found ..." part of error messages.
std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::Identifier:
      return "'" + token.text + "'";
    case TokenKind::Number:
      return "number " + std::to_string(token.number);
    case TokenKind::String:
      return "string \"" + Utf16ToUtf8(token.string) + "\"";
    case TokenKind::Punct:
      return "'" + token.text + "'";
    case TokenKind::End:
      return "end of file";
  }
  return {};
}

// The arithmetic is 32 bits wide either way; isLong decides whether a data block or version value
// stores four bytes or two.
struct Value {
  std::uint32_t value = 0;
  bool isLong = false;
};

// A recursive descent parser over m_tokens. An object serves for one run(), which moves the result
// out at the end. The token list does not change once run() has filled it, so the methods can hold
// references to tokens while they read on.
class ScriptCompiler {
 public:
  ScriptCompiler(std::string_view text, const ScriptOptions& options)
      : m_options(options), m_lexer(text, options.scriptPath) {}

  CompiledScript run() {
    m_tokens = m_lexer.tokenize();
    while (peek().kind != TokenKind::End) statement();
    // Comes before the duplicate check so that the string blocks are part of the list it examines.
    emitStringTables();
    checkDuplicates();
    // The script and its headers go ahead of the resource files that readFile() added during
    // parsing.
    m_script.dependencies.insert(m_script.dependencies.begin(), m_lexer.filesSeen().begin(),
                                 m_lexer.filesSeen().end());
    return std::move(m_script);
  }

 private:
  // ---- tokens ----
  const Token& peek(std::size_t ahead = 0) const {
    // Positions past the end give the End token. The list is never empty, because the lexer
    // appends that token even to empty input.
    return m_tokens[std::min(m_index + ahead, m_tokens.size() - 1)];
  }
  const Token& next() {
    const Token& token = peek();
    // Stays on the End token once there, so further calls are harmless and return it again.
    if (m_index < m_tokens.size() - 1) ++m_index;
    return token;
  }
  [[noreturn]] void fail(const std::string& message, const Token& at) const {
    throw CompileError(at.where, message);
  }
  // Something expected is missing: the error shows where it should have followed, at the last
  // token read, and names what came instead.
  [[noreturn]] void failHere(const std::string& message) const {
    // Before the first token has been consumed there is no previous one, and the current token
    // gives the place.
    fail(message + " (found " + describe(peek()) + ")", m_index > 0 ? m_tokens[m_index - 1] : peek());
  }
  bool acceptPunct(char c) {
    if (peek().kind == TokenKind::Punct && peek().text[0] == c) {
      next();
      return true;
    }
    return false;
  }
  void expectPunct(char c, std::string_view what) {
    if (!acceptPunct(c)) failHere("expected '" + std::string(1, c) + "' " + std::string(what));
  }
  bool acceptKeyword(std::string_view keyword) {
    if (IsKeyword(peek(), keyword)) {
      next();
      return true;
    }
    return false;
  }
  // Only looks, where expectBegin() consumes. Option loops run until this is true, so an unknown
  // word must fail inside them or they would not end.
  bool atBegin() const {
    return IsKeyword(peek(), "BEGIN") || (peek().kind == TokenKind::Punct && peek().text == "{");
  }
  void expectBegin(std::string_view what) {
    if (!acceptKeyword("BEGIN") && !acceptPunct('{')) failHere("expected BEGIN " + std::string(what));
  }
  // END and } are interchangeable, whichever form opened the block.
  bool acceptEnd() { return acceptKeyword("END") || acceptPunct('}'); }
  std::u16string expectString(std::string_view what) {
    if (peek().kind != TokenKind::String) failHere("expected " + std::string(what) + " in quotes");
    return next().string;
  }
  void skipMemoryFlags() {
    while (std::any_of(kMemoryFlags.begin(), kMemoryFlags.end(),
                       [&](auto flag) { return IsKeyword(peek(), flag); })) {
      next();
    }
  }

  // ---- expressions ----
  // Terms joined by '|'; a term written "NOT x" clears the bits of x from what the terms before
  // it (and the statement's default style) have set, as style expressions in scripts use it.
  Value expression(std::uint32_t initial = 0) {
    // `initial` carries the default bits a NOT can clear. Starting at 0x50010000 (child, visible,
    // tab stop), "NOT 0x10000 | 0x1" gives 0x50000000 and then 0x50000001. Terms apply from left
    // to right, so a bit cleared early can be set again by a later term.
    Value result{initial, false};
    do {
      const bool negate = acceptKeyword("NOT");
      const Value term = andTerm();
      result.value = negate ? (result.value & ~term.value) : (result.value | term.value);
      result.isLong = result.isLong || term.isLong;
    } while (acceptPunct('|'));
    return result;
  }
  // Binds tighter than '|' and looser than '+': 1 | 6 & 3 is 1 | 2 = 3, and 4 & 2 + 2 is 4 & 4 =
  // 4.
  Value andTerm() {
    Value result = sum();
    while (acceptPunct('&')) combine(result, sum(), [](std::uint32_t a, std::uint32_t b) { return a & b; });
    return result;
  }
  // The loop groups from the left, so 10 - 3 - 2 is 5. Results wrap at 32 bits: 0 - 1 is
  // 0xFFFFFFFF, which coordinate() reads as -1.
  Value sum() {
    Value result = product();
    for (;;) {
      if (acceptPunct('+')) {
        combine(result, product(), [](std::uint32_t a, std::uint32_t b) { return a + b; });
      } else if (acceptPunct('-')) {
        combine(result, product(), [](std::uint32_t a, std::uint32_t b) { return a - b; });
      } else {
        return result;
      }
    }
  }
  Value product() {
    Value result = unary();
    for (;;) {
      if (acceptPunct('*')) {
        combine(result, unary(), [](std::uint32_t a, std::uint32_t b) { return a * b; });
      } else if (peek().kind == TokenKind::Punct && peek().text == "/") {
        // The slash is kept so that a division by zero is reported at the operator.
        const Token& slash = next();
        const Value divisor = unary();
        if (divisor.value == 0) fail("division by zero", slash);
        combine(result, divisor, [](std::uint32_t a, std::uint32_t b) {
          // Division is signed, unlike the wrapping operations: -6 is held as 0xFFFFFFFA, and an
          // unsigned division by 2 would give 0x7FFFFFFD in place of -3.
          return static_cast<std::uint32_t>(static_cast<std::int32_t>(a) / static_cast<std::int32_t>(b));
        });
      } else {
        return result;
      }
    }
  }
  // Counts how deep the recursive parts of the grammar are, so that a hostile script runs into an
  // error instead of the end of the stack.
  class Nesting {
   public:
    Nesting(ScriptCompiler& compiler, int limit) : m_compiler(compiler) {
      if (++m_compiler.m_depth > limit) m_compiler.failHere("nested too deeply");
    }
    // Runs on each way out of the scope, returns and exceptions included, so m_depth falls back
    // without help from the parser methods.
    ~Nesting() { --m_compiler.m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    ScriptCompiler& m_compiler;
  };

  Value unary() {
    // Parentheses come back here through expression(), so they count as well as signs do: the 1 in
    // ((1)) is read at depth 3.
    const Nesting nesting(*this, kMaxNesting);
    if (acceptPunct('-')) {
      Value v = unary();
      v.value = 0u - v.value;
      return v;
    }
    if (acceptPunct('~')) {
      Value v = unary();
      v.value = ~v.value;
      return v;
    }
    if (acceptPunct('(')) {
      // Starts again from 0, not from the outer value. A NOT inside parentheses therefore clears
      // only bits set within them; "(NOT x)" is 0 and leaves the defaults outside alone.
      Value v = expression();
      expectPunct(')', "to close the parenthesis");
      return v;
    }
    const Token& token = peek();
    if (token.kind == TokenKind::Number) {
      next();
      return {token.number, token.isLong};
    }
    // A name still present in an expression is one the preprocessor had no macro for. A bare word
    // that is allowed, such as a resource name, is handled before this point.
    if (token.kind == TokenKind::Identifier) fail("undefined symbol '" + token.text + "'", token);
    failHere("expected a number");
  }
  template <typename Op>
  static void combine(Value& left, const Value& right, Op op) {
    left.value = op(left.value, right.value);
    // Once long, a value stays long: 1 + 2L is stored in four bytes.
    left.isLong = left.isLong || right.isLong;
  }

  std::int16_t coordinate(std::string_view what) {
    // Taken before the expression is parsed, so an error points at the start of the value and not
    // behind it.
    const Token& at = peek();
    // Read as signed: -10 arrives as 0xFFFFFFF6 and passes the range test as -10.
    const auto v = static_cast<std::int32_t>(expression().value);
    if (v < -32768 || v > 32767)
      fail(std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits", at);
    return static_cast<std::int16_t>(v);
  }
  // The unsigned counterpart of coordinate(): -1 arrives as 4294967295 and is refused. Control
  // identifiers are read with expression() directly, which is why -1 works for them.
  std::uint16_t word(std::string_view what) {
    const Token& at = peek();
    const std::uint32_t v = expression().value;
    if (v > 0xFFFF) fail(std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits", at);
    return static_cast<std::uint16_t>(v);
  }

  // ---- statements ----
  void statement() {
    if (acceptKeyword("LANGUAGE")) {
      // Changes the default for the statements that follow. A LANGUAGE among a resource's own
      // options affects that resource alone, since each method works on a copy of m_language.
      m_language = languageArguments();
      return;
    }
    // Tested before resourceName(), which would take the word for the name of a resource.
    if (IsKeyword(peek(), "STRINGTABLE")) {
      next();
      stringTable();
      return;
    }
    const Token& start = peek();
    // A numeric name is an expression that ends where no operator follows. In `1 24
    // "app.manifest"` the name is 1, the type expression below reads 24, and the string is left
    // for userData().
    const ResourceName name = resourceName();
    const Token& type = peek();
    if (acceptKeyword("DIALOGEX")) {
      dialogEx(name, start);
    } else if (acceptKeyword("ICON")) {
      icon(name, start);
    } else if (acceptKeyword("BITMAP")) {
      bitmap(name, start);
    } else if (acceptKeyword("VERSIONINFO")) {
      versionInfo(name, start);
    } else if (acceptKeyword("RCDATA")) {
      userData({kTypeRcData, {}}, name, start);
    } else if (type.kind == TokenKind::Identifier) {
      // Without this test such a word would pass as the name of a custom type.
      if (std::any_of(kUnsupportedTypes.begin(), kUnsupportedTypes.end(),
                      [&](auto t) { return IsKeyword(type, t); })) {
        fail(upper(type.text) + " resources are not supported", type);
      }
      next();
      userData({0, upper(type.text)}, name, start);
    } else if (type.kind == TokenKind::Number || type.kind == TokenKind::Punct) {
      const std::uint16_t id = word("resource type");
      if (id == 0) fail("resource type 0 is not valid", type);
      // Numbers get no special treatment: type 3 written as a number stores the given bytes as
      // they are and does not go through icon().
      userData({id, {}}, name, start);
    } else {
      failHere("expected a resource type after the resource name");
    }
  }

  ResourceName resourceName() {
    const Token& token = peek();
    if (token.kind == TokenKind::Identifier) {
      next();
      return {0, upper(token.text)};  // a name the headers did not define stays a string name
    }
    if (token.kind == TokenKind::End) failHere("expected a resource name");
    const std::uint16_t id = word("resource identifier");
    // Zero in the id field marks a resource known by name, so it cannot serve as an identifier.
    if (id == 0) fail("resource identifier 0 is not valid", token);
    return {id, {}};
  }

  std::uint16_t languageArguments() {
    const std::uint16_t primary = word("language");
    expectPunct(',', "between the language and the sublanguage");
    const std::uint16_t sub = word("sublanguage");
    // A language identifier has 10 bits for the primary language and 6 for the sublanguage; larger
    // values would spill into each other.
    if (primary > 0x3FF || sub > 0x3F) failHere("language or sublanguage out of range");
    // For example 0x09 with 0x10 gives 0x4000 | 0x09 = 0x4009.
    return static_cast<std::uint16_t>((sub << 10) | primary);  // MAKELANGID
  }

  // LANGUAGE, CHARACTERISTICS and VERSION, which any resource statement may carry.
  bool commonOption(std::uint16_t& language) {
    if (acceptKeyword("LANGUAGE")) {
      language = languageArguments();
      return true;
    }
    if (acceptKeyword("CHARACTERISTICS") || acceptKeyword("VERSION")) {
      // The number has to be parsed to get past it, but its value is dropped.
      expression();
      return true;
    }
    return false;
  }

  // `where` is the first token of the statement, which is where a duplicate is reported.
  void add(ResourceName type, ResourceName name, std::uint16_t language, std::vector<std::uint8_t> data,
           const Token& where) {
    m_script.resources.push_back({std::move(type), std::move(name), language, std::move(data), where.where});
  }

  // ---- dialogs ----
  void dialogEx(const ResourceName& name, const Token& start) {
    DialogTemplate dialog;
    std::uint16_t language = m_language;
    dialog.x = coordinate("dialog x");
    expectPunct(',', "after the dialog's x");
    dialog.y = coordinate("dialog y");
    expectPunct(',', "after the dialog's y");
    dialog.cx = coordinate("dialog width");
    expectPunct(',', "after the dialog's width");
    dialog.cy = coordinate("dialog height");
    if (acceptPunct(',')) dialog.helpId = expression().value;

    // Without a STYLE statement a dialog is a bordered popup with a system menu.
    std::uint32_t style = kWsPopup | kWsBorder | kWsSysMenu;
    bool hasCaption = false;
    while (!atBegin()) {
      if (commonOption(language)) continue;
      if (acceptKeyword("STYLE")) {
        // Replaces the default style as a whole. The expression starts from 0, so a NOT has no
        // default bits to clear here.
        style = expression().value;
      } else if (acceptKeyword("EXSTYLE")) {
        dialog.exStyle = expression().value;
      } else if (acceptKeyword("CAPTION")) {
        dialog.caption = expectString("the caption");
        // A separate flag, because an empty CAPTION "" still asks for a title bar.
        hasCaption = true;
      } else if (acceptKeyword("FONT")) {
        dialogFont(dialog);
      } else if (IsKeyword(peek(), "MENU") || IsKeyword(peek(), "CLASS")) {
        fail("dialog " + upper(peek().text) + " statements are not supported", peek());
      } else {
        failHere("expected BEGIN or a dialog statement");
      }
    }
    // A caption needs a title bar, and a font statement is announced by DS_SETFONT.
    if (hasCaption) style |= kWsCaption;
    if (dialog.hasFont) style |= kDsSetFont;
    // The bit tells the dialog manager that font data follows the header, so it would misread the
    // template if there were none.
    if ((style & kDsSetFont) && !dialog.hasFont)
      fail("dialog style has DS_SETFONT but no FONT statement", start);
    dialog.style = style;

    expectBegin("to start the dialog's controls");
    while (!acceptEnd()) {
      // Gives the missing END its own message; control() would only report that it expected a
      // control statement.
      if (peek().kind == TokenKind::End) failHere("expected END to close the dialog");
      dialog.controls.push_back(control());
    }
    // The template stores the number of controls in 16 bits.
    if (dialog.controls.size() > 0xFFFF) fail("dialog has too many controls", start);
    add({kTypeDialog, {}}, name, language, WriteDialogTemplate(dialog), start);
  }

  void dialogFont(DialogTemplate& dialog) {
    dialog.hasFont = true;
    dialog.pointSize = word("font size");
    expectPunct(',', "after the font size");
    dialog.face = expectString("the font's typeface");
    dialog.weight = 0;  // the default weight
    dialog.charset = kDefaultCharset;
    // The optional values nest, so a later one can be given only after those before it, as in FONT
    // 8, "MS Shell Dlg", 400, 0, 1.
    if (acceptPunct(',')) {
      dialog.weight = word("font weight");
      if (acceptPunct(',')) {
        // Any nonzero value is stored as 1.
        dialog.italic = static_cast<std::uint8_t>(word("italic flag") != 0);
        if (acceptPunct(',')) {
          const std::uint16_t charset = word("character set");
          if (charset > 0xFF) failHere("character set does not fit in a byte");
          dialog.charset = static_cast<std::uint8_t>(charset);
        }
      }
    }
  }

  DialogControl control() {
    const Token& keyword = peek();
    if (keyword.kind != TokenKind::Identifier) failHere("expected a control statement");
    next();
    // These two go first because they do not share the argument order text, id, rectangle, style.
    if (IsKeyword(keyword, "CONTROL")) return genericControl();
    if (IsKeyword(keyword, "ICON")) return iconControl();
    const auto kind = std::find_if(kControlStatements.begin(), kControlStatements.end(),
                                   [&](const ControlStatement& s) { return IsKeyword(keyword, s.keyword); });
    if (kind == kControlStatements.end())
      fail("unsupported control statement '" + keyword.text + "'", keyword);

    DialogControl control;
    control.windowClass = {true, kind->atom, {}};
    control.title.text = expectString("the control's text");
    expectPunct(',', "after the control's text");
    controlIdAndRect(control);
    control.style = kWsChild | kWsVisible | kind->defaultStyle;
    if (acceptPunct(',')) {
      // Passing the current style as the start makes the script's bits add to the defaults, and
      // lets NOT WS_VISIBLE hide the control.
      control.style = expression(control.style).value;
      if (acceptPunct(',')) exStyleAndHelp(control);
    }
    return control;
  }

  // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
  DialogControl genericControl() {
    DialogControl control;
    if (peek().kind == TokenKind::String) {
      control.title.text = next().string;
    } else {
      // Without a quoted text the title is the number of an image resource. word() keeps it within
      // the 16 bits of an ordinal.
      control.title = {true, word("control image identifier"), {}};
    }
    expectPunct(',', "after the control's text");
    // All 32 bits are kept, so IDC_STATIC, defined as (-1), is stored as 0xFFFFFFFF.
    control.id = expression().value;
    expectPunct(',', "after the control's identifier");
    control.windowClass = windowClass();
    expectPunct(',', "after the control's class");
    // Begins with just these two bits: tab stop and group have to be written out, unlike with
    // PUSHBUTTON or LTEXT.
    control.style = expression(kWsChild | kWsVisible).value;
    expectPunct(',', "after the control's style");
    rect(control);
    if (acceptPunct(',')) exStyleAndHelp(control);
    return control;
  }

  // ICON text, id, x, y [, cx, cy [, style [, exstyle [, helpid]]]]
  DialogControl iconControl() {
    DialogControl control;
    control.windowClass = {true, kAtomStatic, {}};
    if (peek().kind == TokenKind::String) {
      control.title.text = next().string;
    } else {
      control.title = {true, word("icon identifier"), {}};
    }
    expectPunct(',', "after the icon");
    control.id = expression().value;
    expectPunct(',', "after the control's identifier");
    control.x = coordinate("control x");
    expectPunct(',', "after the control's x");
    control.y = coordinate("control y");
    // Set before the optional part, since the statement may end after y. Width and height then
    // stay 0.
    control.style = kWsChild | kWsVisible | kSsIcon;
    if (acceptPunct(',')) {
      control.cx = coordinate("control width");
      // The size comes as a pair; a width alone is an error.
      expectPunct(',', "after the control's width");
      control.cy = coordinate("control height");
      if (acceptPunct(',')) {
        control.style = expression(control.style).value;
        if (acceptPunct(',')) exStyleAndHelp(control);
      }
    }
    return control;
  }

  NameOrOrdinal windowClass() {
    std::string name;
    if (peek().kind == TokenKind::String) {
      // Quoted and bare names go through the same lookup, so "Button" and BUTTON give the same
      // atom.
      name = Utf16ToUtf8(peek().string);
    } else if (peek().kind == TokenKind::Identifier) {
      name = peek().text;
    } else {
      failHere("expected the control's window class");
    }
    const Token& token = next();
    const auto atom = std::find(kClassAtoms.begin(), kClassAtoms.end(), upper(name));
    if (atom != kClassAtoms.end()) {
      // The position is the offset from 0x80: "Static" is found at index 2 and becomes 0x82.
      return {true, static_cast<std::uint16_t>(0x80 + (atom - kClassAtoms.begin())), {}};
    }
    // A bare word has to be a predefined class, which catches misspellings. Only a quoted name may
    // refer to a class the program registers itself, and it keeps its own case.
    if (token.kind == TokenKind::Identifier) fail("unknown window class '" + name + "'", token);
    return {false, 0, token.string};
  }

  void controlIdAndRect(DialogControl& control) {
    control.id = expression().value;
    expectPunct(',', "after the control's identifier");
    rect(control);
  }

  // Expects the caller to have read the comma before x, and leaves whatever follows the height for
  // the caller.
  void rect(DialogControl& control) {
    control.x = coordinate("control x");
    expectPunct(',', "after the control's x");
    control.y = coordinate("control y");
    expectPunct(',', "after the control's y");
    control.cx = coordinate("control width");
    expectPunct(',', "after the control's width");
    control.cy = coordinate("control height");
  }

  // exstyle [, helpid], after the comma that follows the style.
  void exStyleAndHelp(DialogControl& control) {
    control.exStyle = expression().value;
    if (acceptPunct(',')) control.helpId = expression().value;
  }

  // ---- string tables ----
  void stringTable() {
    std::uint16_t language = m_language;
    skipMemoryFlags();
    while (!atBegin()) {
      // Anything that is neither an option nor BEGIN has to fail here, or the loop would stay on
      // the same token.
      if (!commonOption(language)) failHere("expected BEGIN to start the string table");
    }
    expectBegin("to start the string table");
    while (!acceptEnd()) {
      if (peek().kind == TokenKind::End) failHere("expected END to close the string table");
      const Token& at = peek();
      const std::uint16_t id = word("string identifier");
      // The comma is optional: both 101, "text" and 101 "text" are accepted.
      acceptPunct(',');
      std::u16string text = expectString("the string");
      // The length is stored in 16 bits when the block is written.
      if (text.size() > 0xFFFF) fail("string is too long", at);
      // The language is part of the key, so an identifier may recur in another language but not in
      // a second table of the same one.
      const auto key = std::make_pair(language, id);
      if (m_strings.contains(key)) fail("duplicate string identifier " + std::to_string(id), at);
      m_strings.emplace(key, StringEntry{std::move(text), at.where});
    }
  }

  // Strings travel in blocks of sixteen: block n + 1 holds strings 16n to 16n + 15, each as a
  // length and its UTF-16 units without a terminator.
  void emitStringTables() {
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::array<const StringEntry*, 16>> blocks;
    for (const auto& [key, entry] : m_strings) {
      // String 35 goes to block (35 >> 4) + 1 = 3, slot 35 & 15 = 3. Tables of one language that
      // share a block are merged here.
      auto& block = blocks[{key.first, static_cast<std::uint16_t>((key.second >> 4) + 1)}];
      block[key.second & 15] = &entry;
    }
    for (const auto& [key, block] : blocks) {
      BinaryWriter out;
      const StringEntry* first = nullptr;
      for (const StringEntry* entry : block) {
        // A block exists only because some string fell into it, so `first` is set by the end of
        // the loop. It gives the block a source location.
        if (entry && !first) first = entry;
        // An empty slot still writes a zero length. Strings are found by counting entries, so
        // leaving one out would shift all those after it.
        out.u16(entry ? static_cast<std::uint16_t>(entry->text.size()) : 0);
        if (entry) {
          for (char16_t c : entry->text) out.u16(c);
        }
      }
      m_script.resources.push_back(
          {{kTypeString, {}}, {key.second, {}}, key.first, out.take(), first->where});
    }
  }

  // ---- files: icons, bitmaps, other types ----
  std::vector<std::uint8_t> readFile(const Token& fileToken) {
    std::string name = Utf16ToUtf8(fileToken.string);
    // Scripts write paths with backslashes, which are not separators on other systems.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::vector<fs::path> candidates;
    if (fs::path(name).is_absolute()) {
      candidates.emplace_back(name);
    } else {
      // The first regular file wins: next to the file containing the statement, then next to the
      // main script, then the include folders in the order given.
      candidates.push_back(fs::path(fileToken.where.file).parent_path() / name);
      candidates.push_back(fs::path(m_options.scriptPath).parent_path() / name);
      for (const std::string& dir : m_options.includeDirs) candidates.push_back(fs::path(dir) / name);
    }
    for (const fs::path& path : candidates) {
      std::error_code ec;
      if (!fs::is_regular_file(path, ec)) continue;
      const auto size = fs::file_size(path, ec);
      // Checked before the buffer is allocated, so an oversized file costs no memory.
      if (ec || size > kMaxResourceFile) fail("'" + name + "' is too large for a resource", fileToken);
      std::ifstream in(path, std::ios::binary);
      std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
      if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        fail("cannot read '" + name + "'", fileToken);
      }
      // Recorded for the depfile, so a change to the image or data file triggers a rebuild.
      m_script.dependencies.push_back(fs::absolute(path).lexically_normal().string());
      return data;
    }
    fail("cannot find '" + name + "'", fileToken);
  }

  // Returns the token rather than the name, because its location is needed both to search for the
  // file and to report errors. Options before the name may change the caller's `language`.
  const Token& fileName(std::uint16_t& language) {
    skipMemoryFlags();
    while (commonOption(language)) {
    }
    if (peek().kind != TokenKind::String) failHere("expected a file name in quotes");
    return next();
  }

  void icon(const ResourceName& name, const Token& start) {
    std::uint16_t language = m_language;
    const Token& file = fileName(language);
    const std::vector<std::uint8_t> bytes = readFile(file);
    const IconFile ico = ReadIcoFile(bytes);
    if (!ico.error.empty()) fail(Utf16ToUtf8(file.string) + ": " + ico.error, file);

    // Each image becomes an icon resource of its own; the group resource is the directory that
    // LoadIcon and LoadImage choose from.
    BinaryWriter group;
    // The directory header: a reserved zero, type 1 for icons, and the number of images.
    group.u16(0);
    group.u16(1);
    group.u16(static_cast<std::uint16_t>(ico.images.size()));
    for (const IconFileImage& image : ico.images) {
      // The counter runs through the whole script, so the images of different ICON statements do
      // not collide. The first image is 1.
      const std::uint16_t id = ++m_lastIconImage;
      // 0 stands for 256 pixels or more, as in the file's own directory.
      group.u8(static_cast<std::uint8_t>(image.width >= 256 ? 0 : image.width));
      group.u8(static_cast<std::uint8_t>(image.height >= 256 ? 0 : image.height));
      group.u8(image.colorCount);
      group.u8(0);
      // A file may leave the planes at 0; the directory then says 1.
      group.u16(image.planes != 0 ? image.planes : 1);
      group.u16(image.bitCount);
      group.u32(static_cast<std::uint32_t>(image.bytes.size()));
      // Ends the 14-byte entry. An .ico file has a four-byte offset here; the resource form names
      // the icon resource that holds the image.
      group.u16(id);
      // Images are stored under the same language as their group.
      add({kTypeIcon, {}}, {id, {}}, language, {image.bytes.begin(), image.bytes.end()}, start);
    }
    add({kTypeGroupIcon, {}}, name, language, group.take(), start);
  }

  void bitmap(const ResourceName& name, const Token& start) {
    std::uint16_t language = m_language;
    const Token& file = fileName(language);
    // A bitmap resource holds the image without the header of a .bmp file, so the file cannot be
    // stored as read.
    PackedDib dib = PackBmpFile(readFile(file));
    if (!dib.error.empty()) fail(Utf16ToUtf8(file.string) + ": " + dib.error, file);
    add({kTypeBitmap, {}}, name, language, std::move(dib.bytes), start);
  }

  // A resource of another type: the bytes of a file, or an inline block of numbers (16 bits, or
  // 32 with an L suffix) and strings (without terminator).
  void userData(const ResourceName& type, const ResourceName& name, const Token& start) {
    std::uint16_t language = m_language;
    skipMemoryFlags();
    while (commonOption(language)) {
    }
    // A string here is a file name. Text meant as data has to stand inside BEGIN and END.
    if (peek().kind == TokenKind::String) {
      add(type, name, language, readFile(next()), start);
      return;
    }
    if (!atBegin()) failHere("expected a file name in quotes or BEGIN");
    expectBegin("");
    BinaryWriter out;
    while (!acceptEnd()) {
      if (peek().kind == TokenKind::End) failHere("expected END to close the data");
      if (peek().kind == TokenKind::String) {
        const Token& text = next();
        if (text.isWide) {
          for (char16_t c : text.string) out.u16(c);
        } else {
          for (unsigned char c : Utf16ToUtf8(text.string)) out.u8(c);
        }
      } else {
        // Without an L suffix the low 16 bits are kept. The block 1, 2L, L"A" takes 2 + 4 + 2 = 8
        // bytes, with no padding added between items.
        const Value v = expression();
        if (v.isLong) {
          out.u32(v.value);
        } else {
          out.u16(static_cast<std::uint16_t>(v.value));
        }
      }
      // Commas between items are optional, and one before END is accepted.
      acceptPunct(',');
    }
    add(type, name, language, out.take(), start);
  }

  // ---- version block ----
  void versionInfo(const ResourceName& name, const Token& start) {
    // Statements the script leaves out keep the defaults of FixedFileInfo.
    FixedFileInfo fixed;
    std::uint16_t language = m_language;
    while (!atBegin()) {
      if (commonOption(language)) continue;
      if (acceptKeyword("FILEVERSION")) {
        versionNumber(fixed.fileVersionMS, fixed.fileVersionLS);
      } else if (acceptKeyword("PRODUCTVERSION")) {
        versionNumber(fixed.productVersionMS, fixed.productVersionLS);
      } else if (acceptKeyword("FILEFLAGSMASK")) {
        fixed.fileFlagsMask = expression().value;
      } else if (acceptKeyword("FILEFLAGS")) {
        fixed.fileFlags = expression().value;
      } else if (acceptKeyword("FILEOS")) {
        fixed.fileOS = expression().value;
      } else if (acceptKeyword("FILETYPE")) {
        fixed.fileType = expression().value;
      } else if (acceptKeyword("FILESUBTYPE")) {
        fixed.fileSubtype = expression().value;
      } else {
        failHere("expected BEGIN or a version statement");
      }
    }
    // The outermost BEGIN is read by versionChildren(), the same way as that of a nested BLOCK.
    const std::vector<VersionNode> blocks = versionChildren();
    std::vector<std::uint8_t> data = WriteVersionResource(fixed, blocks);
    // A version block records its own length in 16 bits.
    if (data.size() > 0xFFFF) fail("version block is larger than 64 KB", start);
    add({kTypeVersion, {}}, name, language, std::move(data), start);
  }

  // FILEVERSION a, b, c, d: a and b make the high DWORD, c and d the low one.
  void versionNumber(std::uint32_t& high, std::uint32_t& low) {
    std::array<std::uint16_t, 4> parts{};
    parts[0] = word("version number");
    // Missing parts stay 0: "1, 2" gives 0x00010002 and 0, and "1, 2, 3, 4" gives 0x00010002 and
    // 0x00030004. After four parts a further comma is left unread, and versionInfo() reports it.
    for (std::size_t i = 1; i < parts.size() && acceptPunct(','); ++i) parts[i] = word("version number");
    high = (std::uint32_t{parts[0]} << 16) | parts[1];
    low = (std::uint32_t{parts[2]} << 16) | parts[3];
  }

  // Calls itself for each BLOCK and so builds the tree from the inside out; a node joins its
  // parent's list once its own children are complete.
  std::vector<VersionNode> versionChildren() {
    const Nesting nesting(*this, kMaxBlockNesting);
    std::vector<VersionNode> children;
    expectBegin("to start the version block");
    while (!acceptEnd()) {
      VersionNode node;
      if (acceptKeyword("BLOCK")) {
        node.key = expectString("the block's name");
        node.children = versionChildren();
      } else if (acceptKeyword("VALUE")) {
        node.key = expectString("the value's name");
        versionValue(node);
      } else {
        // The end of the script lands here too, so the loop needs no separate test for a missing
        // END.
        failHere("expected BLOCK, VALUE or END in the version block");
      }
      children.push_back(std::move(node));
    }
    return children;
  }

  // VALUE "name", "text"  or  VALUE "name", number, number...
  void versionValue(VersionNode& node) {
    expectPunct(',', "after the value's name");
    if (peek().kind == TokenKind::String) {
      node.valueKind = VersionNode::Value::Text;
      // One string is the whole value. A comma after it is not read here and fails in
      // versionChildren().
      node.text = next().string;
      return;
    }
    node.valueKind = VersionNode::Value::Binary;
    BinaryWriter out;
    do {
      // `VALUE "Translation", 0x409, 1200` becomes two 16-bit words, four bytes in all.
      const Value v = expression();
      if (v.isLong) {
        out.u32(v.value);
      } else {
        out.u16(static_cast<std::uint16_t>(v.value));
      }
    } while (acceptPunct(','));
    node.binary = out.take();
  }

  // ---- checks ----
  void checkDuplicates() const {
    const auto& all = m_script.resources;
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (all[i].type == all[j].type && all[i].name == all[j].name && all[i].language == all[j].language) {
          const std::string name =
              all[i].name.name.empty() ? std::to_string(all[i].name.id) : all[i].name.name;
          throw CompileError(all[i].where, "duplicate resource " + name + " (first defined at " +
                                               all[j].where.file + ":" + std::to_string(all[j].where.line) +
                                               ")");
        }
      }
    }
  }

  // The location is kept because the string's resource is built after parsing, when its tokens
  // have long been passed.
  struct StringEntry {
    std::u16string text;
    SourceLocation where;
  };

  // A reference, so the caller's options must live until run() returns.
  const ScriptOptions& m_options;
  Lexer m_lexer;
  std::vector<Token> m_tokens;
  std::size_t m_index = 0;
  std::uint16_t m_language = kLanguageEnglishUs;
  std::uint16_t m_lastIconImage = 0;
  int m_depth = 0;
  // Keyed by language and then identifier. The map's order makes the lowest string of a block come
  // first and keeps the output the same from run to run.
  std::map<std::pair<std::uint16_t, std::uint16_t>, StringEntry> m_strings;
  CompiledScript m_script;
};

}  // namespace

// Builds a fresh compiler for each script, so identifiers, language and strings do not carry over
// between calls.
CompiledScript CompileScript(std::string_view preprocessed, const ScriptOptions& options) {
  return ScriptCompiler(preprocessed, options).run();
}

}  // namespace platform::rc
