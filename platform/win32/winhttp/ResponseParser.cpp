#include <strings.h>

#include <algorithm>

#include "platform/win32/winhttp/ResponseParser_internal.h"
#include "platform/win32/winhttp/winhttp.h"

namespace platform::winhttp {

namespace {

constexpr std::string_view kHttpPrefix = "HTTP/";

bool IsWhitespace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters of a header name (RFC 9110's token).
bool IsTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A line may hold tabs but no other control characters; a NUL or a lone CR in a head is no HTTP.
bool HasControlCharacter(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

// A decimal length of at most `most`; false for anything else, a sign or a list included.
bool ParseLength(std::string_view text, std::uint64_t most, std::uint64_t& value) {
  if (text.empty() || text.size() > 15) return false;
  value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= most;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ResponseParser::fail(DWORD error) {
  m_state = State::Failed;
  m_error = error;
  return false;
}

void ResponseParser::startHead() {
  m_state = State::StatusLine;
  m_status = 0;
  m_headLines = 0;
  m_headBytes = 0;
  m_lastField = Field::Other;
  m_contentLength.clear();
  m_hasContentLength = false;
  m_transferEncoding.clear();
  m_location.clear();
}

bool ResponseParser::nextLine(std::string_view in, bool closed, std::size_t limit, std::string_view& line,
                              std::size_t& span) {
  const std::size_t end = in.find('\n');
  if (end == std::string_view::npos) {
    // The longest line may have its CR here and its LF still on the way.
    const bool longestAwaitingLf = in.size() == limit + 1 && in.back() == '\r';
    if (in.size() > limit && !longestAwaitingLf) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    if (closed) {
      // A head cut short is no response; a body cut short is a broken connection.
      const bool inHead = m_state == State::StatusLine || m_state == State::HeaderLines;
      return fail(inHead ? ERROR_WINHTTP_INVALID_SERVER_RESPONSE : ERROR_WINHTTP_CONNECTION_ERROR);
    }
    return false;
  }
  line = in.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > limit) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  span = end + 1;
  return true;
}

bool ResponseParser::countHeadLine(std::size_t span) {
  m_headBytes += span;
  if (++m_headLines > m_limits.headLines || m_headBytes > m_limits.headBytes) {
    return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  }
  return true;
}

// "HTTP/1.1 200 OK": the version, a space, three digits, and a reason that may be empty.
bool ResponseParser::statusLine(std::string_view line) {
  if (line.size() < 12 || !line.starts_with(kHttpPrefix) || line[5] != '1' || line[6] != '.' ||
      !IsDigit(line[7]) || line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) ||
      (line.size() > 12 && line[12] != ' ') || HasControlCharacter(line)) {
    return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  }
  m_status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  if (m_status < 100) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  m_state = State::HeaderLines;
  return true;
}

bool ResponseParser::headerLine(std::string_view line) {
  if (HasControlCharacter(line)) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  if (IsWhitespace(line.front())) {
    // An obsolete folded line continues the field before it, joined by a space.
    if (m_headLines == 2) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    const std::string_view more = Trim(line);
    switch (m_lastField) {
      case Field::ContentLength:
        (m_contentLength += ' ') += more;
        break;
      case Field::TransferEncoding:
        (m_transferEncoding += ' ') += more;
        break;
      case Field::Location:
        (m_location += ' ') += more;
        break;
      case Field::Other:
        break;
    }
    return true;
  }
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  const std::string_view name = line.substr(0, colon);
  if (!std::all_of(name.begin(), name.end(), IsTokenCharacter))
    return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  const std::string_view value = Trim(line.substr(colon + 1));
  m_lastField = Field::Other;
  if (EqualsNoCase(name, "Content-Length")) {
    // Repeated lengths must agree; two different ones leave the body's end unknown.
    if (m_hasContentLength && m_contentLength != value) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    m_contentLength.assign(value);
    m_hasContentLength = true;
    m_lastField = Field::ContentLength;
  } else if (EqualsNoCase(name, "Transfer-Encoding")) {
    if (!m_transferEncoding.empty()) m_transferEncoding += ',';
    m_transferEncoding += value;
    m_lastField = Field::TransferEncoding;
  } else if (EqualsNoCase(name, "Location")) {
    m_location.assign(value);
    m_lastField = Field::Location;
  }
  return true;
}

bool ResponseParser::headEnd() {
  if (m_status < 200) {
    // 100 Continue and its kin: the real response follows.
    if (++m_interim > m_limits.interimResponses) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    startHead();
    return true;
  }
  m_headReady = true;
  if (m_headRequest || m_status == 204 || m_status == 304) {
    m_state = State::Done;
    return true;
  }
  if (!m_transferEncoding.empty()) {
    // Only the chunked coding is ever taken off; a body in another one cannot be delimited here.
    // A length beside it does not count.
    if (!EqualsNoCase(Trim(m_transferEncoding), "chunked"))
      return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    m_state = State::ChunkSize;
    return true;
  }
  if (m_hasContentLength) {
    if (!ParseLength(m_contentLength, m_limits.bodyLength, m_remaining))
      return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    m_state = m_remaining == 0 ? State::Done : State::LengthData;
    return true;
  }
  m_state = State::CloseData;
  return true;
}

// "1a2b" with an optional extension after a semicolon, which says nothing we use.
bool ResponseParser::chunkSize(std::string_view line) {
  const std::string_view size = Trim(line.substr(0, line.find(';')));
  if (size.empty() || size.size() > 12 || HasControlCharacter(line)) {
    return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  }
  std::uint64_t value = 0;
  for (const char c : size) {
    const int digit = HexValue(c);
    if (digit < 0) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (value > m_limits.bodyLength) return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  m_remaining = value;
  if (value > 0) {
    m_state = State::ChunkData;
  } else {
    // The last chunk; trailer lines follow, bounded like a head.
    m_state = State::Trailers;
    m_headLines = 0;
    m_headBytes = 0;
  }
  return true;
}

std::size_t ResponseParser::step(std::string_view in, bool closed) {
  std::string_view line;
  std::size_t span = 0;
  switch (m_state) {
    case State::StatusLine: {
      // A peer that does not speak HTTP is known by its first bytes, without waiting for a line.
      const std::size_t known = std::min(in.size(), kHttpPrefix.size());
      if (in.substr(0, known) != kHttpPrefix.substr(0, known)) {
        fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        return 0;
      }
      if (!nextLine(in, closed, m_limits.headLine, line, span) || !countHeadLine(span) || !statusLine(line))
        return 0;
      return span;
    }
    case State::HeaderLines:
      if (!nextLine(in, closed, m_limits.headLine, line, span) || !countHeadLine(span)) return 0;
      if (line.empty()) {
        headEnd();
        return span;
      }
      return headerLine(line) ? span : 0;
    case State::ChunkSize:
      if (!nextLine(in, closed, m_limits.headLine, line, span) || !chunkSize(line)) return 0;
      return span;
    case State::ChunkEnd:
      if (!nextLine(in, closed, 2, line, span)) return 0;
      if (!line.empty()) {
        fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        return 0;
      }
      m_state = State::ChunkSize;
      return span;
    case State::Trailers:
      if (!nextLine(in, closed, m_limits.headLine, line, span) || !countHeadLine(span)) return 0;
      if (line.empty()) m_state = State::Done;
      return span;
    case State::ChunkData:
    case State::LengthData:
      if (in.empty() && closed) fail(ERROR_WINHTTP_CONNECTION_ERROR);
      return 0;
    case State::CloseData:
      if (in.empty() && closed) m_state = State::Done;
      return 0;
    case State::Done:
    case State::Failed:
      return 0;
  }
  return 0;
}

std::size_t ResponseParser::parse(std::string_view in, bool closed) {
  std::size_t taken = 0;
  for (;;) {
    const bool wasReady = m_headReady;
    const std::size_t n = step(in.substr(taken), closed);
    taken += n;
    // The caller looks at the final head before any of the body is framed.
    if (n == 0 || m_headReady != wasReady) return taken;
  }
}

std::size_t ResponseParser::bodyAt(std::string_view in) const {
  switch (m_state) {
    case State::ChunkData:
    case State::LengthData:
      return static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), m_remaining));
    case State::CloseData:
      return in.size();
    default:
      return 0;
  }
}

void ResponseParser::takeBody(std::size_t count) {
  if (m_state == State::CloseData || count == 0) return;
  m_remaining -= count;
  if (m_remaining > 0) return;
  m_state = m_state == State::ChunkData ? State::ChunkEnd : State::Done;
}

}  // namespace platform::winhttp
