// Tokens of a preprocessed resource script. The preprocessor's line markers ("# 12 "file.h" 1")
// keep every token's original file and line, so that errors point into the file the user wrote;
// "#pragma code_page(n)" sets how later narrow strings are decoded.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rc {

struct SourceLocation {
  std::string file;
  int line = 0;
};

// An error in the script, reported as "file:line: error: message".
class CompileError : public std::runtime_error {
 public:
  CompileError(SourceLocation where, const std::string& message)
      : std::runtime_error(message), m_where(std::move(where)) {}
  const SourceLocation& where() const { return m_where; }

 private:
  SourceLocation m_where;
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // identifier spelling or punctuation character
  std::uint32_t number = 0;
  bool isLong = false;    // a number written with an L suffix
  std::u16string string;  // a string literal's text, decoded
  bool isWide = false;    // L"..."
  SourceLocation where;
};

class Lexer {
 public:
  // `defaultFile` names the input until the first line marker.
  Lexer(std::string_view text, std::string defaultFile);

  std::vector<Token> tokenize();

  // Every file the line markers named (the script and the headers it included).
  const std::vector<std::string>& filesSeen() const { return m_filesSeen; }

 private:
  void directive();
  Token number();
  Token identifier();
  Token string(bool wide);
  char peek(std::size_t ahead = 0) const;
  [[noreturn]] void fail(const std::string& message) const;
  SourceLocation here() const { return {m_file, m_line}; }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::string m_file;
  int m_line = 1;
  bool m_atLineStart = true;
  unsigned m_codePage;
  std::vector<std::string> m_filesSeen;
};

// Keywords of the script language compare without regard to case.
bool IsKeyword(const Token& token, std::string_view keyword);

std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform::rc
