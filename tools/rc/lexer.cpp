#include "tools/rc/lexer.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/formats/text_encoding.h"

namespace platform::rc {

namespace {

// The casts matter: the ctype functions are undefined for negative values, which a plain char
// above 0x7F can be.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The -1 also covers the '\0' that peek() gives at the end of the text, so the digit loops below
// stop there without a bounds check.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The kind is checked first, so the quoted string "BEGIN" is not taken for the keyword. The size
// check keeps std::equal from running past the end of the token's text.
bool IsKeyword(const Token& token, std::string_view keyword) {
  return token.kind == TokenKind::Identifier && token.text.size() == keyword.size() &&
         std::equal(keyword.begin(), keyword.end(), token.text.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

// Joins surrogate pairs before encoding. The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600, written as the bytes F0 9F 98 80.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // The increment consumes the low surrogate, so the loop does not encode it a second time.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// m_text is a view: the caller's text has to outlive the lexer. The tokens hold copies and do not
// depend on it.
Lexer::Lexer(std::string_view text, std::string defaultFile)
    : m_text(text), m_file(std::move(defaultFile)), m_codePage(kCodePageAnsi) {}

// Returns '\0' past the end, which lets callers look ahead freely; no token starts with or
// continues on that character.
char Lexer::peek(std::size_t ahead) const {
  return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
}

void Lexer::fail(const std::string& message) const { throw CompileError(here(), message); }

std::vector<Token> Lexer::tokenize() {
  std::vector<Token> tokens;
  while (m_pos < m_text.size()) {
    const char c = peek();
    // Has to come before the isspace test, which accepts '\n' too and would skip it without
    // counting the line.
    if (c == '\n') {
      if (m_line == std::numeric_limits<int>::max()) fail("line number out of range");
      ++m_line;
      ++m_pos;
      m_atLineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++m_pos;
      continue;
    }
    // Blanks leave m_atLineStart set, so an indented directive is still recognised. A '#' after a
    // token on the same line falls through to the error below.
    if (c == '#' && m_atLineStart) {
      directive();
      continue;
    }
    m_atLineStart = false;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      tokens.push_back(number());
    } else if ((c == 'L' || c == 'l') && peek(1) == '"') {
      // Steps over the prefix so that string() starts at the quote. This case must precede the
      // identifier case, or L"x" would become a name followed by a narrow string.
      ++m_pos;
      tokens.push_back(string(true));
    } else if (isIdentifierStart(c)) {
      tokens.push_back(identifier());
    } else if (c == '"') {
      tokens.push_back(string(false));
    } else if (std::string_view(",|&+-*/~(){}").find(c) != std::string_view::npos) {
      // Signs are tokens of their own; -5 is '-' and 5, and the parser does the negation.
      tokens.push_back(Token{TokenKind::Punct, std::string(1, c), 0, false, {}, false, here()});
      ++m_pos;
    } else {
      fail(std::string("unexpected character '") + c + "'");
    }
  }
  // The parser stops on this token and never steps beyond it, so it must be present even for empty
  // input.
  tokens.push_back(Token{TokenKind::End, {}, 0, false, {}, false, here()});
  return tokens;
}

// A line the preprocessor left for us: a line marker, or a pragma.
void Lexer::directive() {
  // The last line may lack a newline; find() then gives npos and the minimum is the end of the
  // text.
  const std::size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
  std::string_view line = m_text.substr(m_pos + 1, end - m_pos - 1);
  m_pos = end;  // the newline itself advances the line count
  auto skipSpace = [&] {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  };
  skipSpace();
  if (line.starts_with("line")) {
    line.remove_prefix(4);
    skipSpace();
  }
  if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front()))) {
    int number = 0;
    while (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front()))) {
      const int digit = line.front() - '0';
      // Tests before multiplying, as signed overflow is undefined. With a 32-bit int, 214748364
      // may be followed by a 7, giving 2147483647, but an 8 is refused.
      if (number > (std::numeric_limits<int>::max() - digit) / 10) fail("line number out of range");
      number = number * 10 + digit;
      line.remove_prefix(1);
    }
    skipSpace();
    if (line.starts_with('"')) {
      std::string file;
      // The preprocessor escapes backslashes and quotes in the names it writes, so the name ends
      // at the first quote that is not escaped.
      std::size_t i = 1;
      // Starts after the opening quote. The name written as "C:\\res\\a.rc" is stored as
      // C:\res\a.rc.
      for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        file.push_back(line[i]);
      }
      if (i == line.size()) fail("malformed line marker");
      m_file = file;
      // Names such as <built-in> mark the preprocessor's own text and are not files to depend on.
      // The search is needed because a file is named again each time an include returns to it.
      if (!file.starts_with('<') &&
          std::find(m_filesSeen.begin(), m_filesSeen.end(), file) == m_filesSeen.end()) {
        m_filesSeen.push_back(file);
      }
    }
    // For "# 12" this stores 11, and the newline still waiting at m_pos makes it 12.
    m_line = number - 1;  // the marker names the number of the line after it
    return;
  }
  if (line.starts_with("pragma")) {
    line.remove_prefix(6);
    skipSpace();
    if (!line.starts_with("code_page")) return;  // other pragmas mean nothing to resources
    const std::size_t open = line.find('(');
    const std::size_t close = line.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      fail("malformed #pragma code_page");
    }
    std::string value(line.substr(open + 1, close - open - 1));
    // Blanks go first, so "( 65001 )" matches as well.
    value.erase(std::remove_if(value.begin(), value.end(), [](char ch) { return std::isspace(ch); }),
                value.end());
    if (value == "DEFAULT") {
      m_codePage = kCodePageAnsi;
    } else if (value == "1252" || value == "65001") {
      m_codePage = static_cast<unsigned>(std::stoul(value));
    } else {
      fail("unsupported code page '" + value + "' (1252 and 65001 are supported)");
    }
    return;
  }
  fail("unexpected preprocessor directive");
}

// The 64-bit accumulator makes the range check possible: value is at most 0xFFFFFFFF before a
// step, so one more digit cannot overflow it. A leading zero does not mean octal; 010 is ten.
Token Lexer::number() {
  Token token{TokenKind::Number, {}, 0, false, {}, false, here()};
  std::uint64_t value = 0;
  const bool hex = peek() == '0' && (peek(1) == 'x' || peek(1) == 'X');
  if (hex) {
    m_pos += 2;
    if (hexValue(peek()) < 0) fail("malformed hexadecimal number");
    while (hexValue(peek()) >= 0) {
      value = value * 16 + hexValue(peek());
      ++m_pos;
      if (value > 0xFFFFFFFFu) fail("number does not fit in 32 bits");
    }
  } else {
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      value = value * 10 + (peek() - '0');
      ++m_pos;
      if (value > 0xFFFFFFFFu) fail("number does not fit in 32 bits");
    }
  }
  // Suffixes: U means nothing here; L makes a number in a data block or version value 32 bits wide.
  for (char c = peek(); c == 'l' || c == 'L' || c == 'u' || c == 'U'; c = peek()) {
    // Suffix letters may come in either order and case, and one L anywhere among them is enough:
    // 10UL and 10LU are both long.
    token.isLong = token.isLong || c == 'l' || c == 'L';
    ++m_pos;
  }
  // Refuses 12ab as a whole instead of splitting it into a number and a name.
  if (isIdentifierChar(peek())) fail("malformed number");
  token.number = static_cast<std::uint32_t>(value);
  return token;
}

// The spelling is kept as written, for error messages; IsKeyword() takes care of case.
Token Lexer::identifier() {
  Token token{TokenKind::Identifier, {}, 0, false, {}, false, here()};
  while (isIdentifierChar(peek())) token.text.push_back(m_text[m_pos++]);
  return token;
}

// A string literal with the escapes of the resource compiler: a doubled quote stands for one
// quote, and backslash escapes are \n \r \t \\ \" \x.. and octal digits. An unknown escape keeps
// its backslash, as paths like "res\logo.bmp" rely on.
Token Lexer::string(bool wide) {
  Token token{TokenKind::String, {}, 0, false, {}, wide, here()};
  ++m_pos;          // opening quote
  std::string run;  // narrow bytes not yet decoded
  std::string error;
  // Decodes the collected bytes together, since one character may span several of them. Under code
  // page 65001 the escapes \xE2\x82\xAC make a single euro sign, which byte-by-byte decoding would
  // break.
  auto flush = [&] {
    std::u16string decoded;
    if (!NarrowToUtf16(run, m_codePage, decoded, error)) fail("string: " + error);
    token.string += decoded;
    run.clear();
  };
  auto putCode = [&](std::uint32_t code) {
    // A narrow string's escape is a byte of its code page; a wide string's is a UTF-16 unit.
    if (wide) {
      // Text collected before the escape has to be appended first, or the unit would land ahead of
      // it.
      flush();
      token.string.push_back(static_cast<char16_t>(code));
    } else {
      run.push_back(static_cast<char>(code));
    }
  };
  for (;;) {
    const char c = peek();
    // A literal must close on the line it starts on. The '\0' test catches the end of the text.
    if (c == '\0' || c == '\n') fail("unterminated string");
    ++m_pos;
    if (c == '"') {
      // "a""b" yields a"b, so two literals need something between them to count as separate.
      if (peek() != '"') break;
      ++m_pos;
      run.push_back('"');
    } else if (c == '\\') {
      // The character after the backslash is consumed only when it forms a known escape; otherwise
      // the next turn of the loop reads it as ordinary text.
      const char e = peek();
      switch (e) {
        case 'n':
          ++m_pos;
          run.push_back('\n');
          break;
        case 'r':
          ++m_pos;
          run.push_back('\r');
          break;
        case 't':
          ++m_pos;
          run.push_back('\t');
          break;
        case '\\':
          ++m_pos;
          run.push_back('\\');
          break;
        case '"':
          ++m_pos;
          run.push_back('"');
          break;
        case 'x':
        case 'X': {
          ++m_pos;
          std::uint32_t code = 0;
          int digits = 0;
          // The digit limit decides where the escape ends: in a narrow string \x414 is the byte
          // 0x41 followed by the character 4.
          while (digits < (wide ? 4 : 2) && hexValue(peek()) >= 0) {
            code = code * 16 + hexValue(peek());
            ++m_pos;
            ++digits;
          }
          if (digits == 0) fail("malformed \\x escape");
          putCode(code);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            std::uint32_t code = 0;
            for (int digits = 0; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits) {
              code = code * 8 + (peek() - '0');
              ++m_pos;
            }
            // Three octal digits reach 0x1FF, more than a byte, so a narrow \777 is cut to 0xFF.
            putCode(code & (wide ? 0xFFFF : 0xFF));
          } else {
            run.push_back('\\');
          }
      }
    } else {
      run.push_back(c);
    }
  }
  flush();
  return token;
}

}  // namespace platform::rc
