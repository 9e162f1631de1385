// The HTTP response reader over arbitrary bytes from a server. The input's first byte chooses a
// HEAD request (bit 0) and the transport's own limits (bit 1) or small ones that short inputs reach;
// its second byte chooses how the bytes arrive; the rest is what the server sends before it
// closes. The bytes go through a buffer of the limits' size, the way the transport hands
// them over, once in pieces as large as the buffer takes and read out whole, and once in small
// pieces read out a little at a time. The rules checked:
//  - the parser never takes more than it was given, and hands out body bytes only from it;
//  - a whole line always fits in the buffer, so the transport never has to give up for room;
//  - once the server has closed, the response ends (complete or failed) without more input;
//  - how the bytes were cut into pieces changes nothing: the same head, body and outcome.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/win32/winhttp/ResponseParser_internal.h"

namespace {

using platform::winhttp::ResponseLimits;
using platform::winhttp::ResponseParser;

// Small enough that the fuzzer's inputs run into each of them.
constexpr ResponseLimits kSmallLimits{
    .headLine = 40, .headLines = 6, .headBytes = 160, .interimResponses = 2, .bodyLength = 300};

struct Outcome {
  bool headReady = false;
  int status = 0;
  std::string location;
  std::string body;
  bool done = false;
  DWORD error = 0;

  bool operator==(const Outcome&) const = default;
};

// Piece sizes from a small generator; seed 0 gives pieces as large as there is room for.
class Pieces {
 public:
  explicit Pieces(std::uint32_t seed) : m_state(seed) {}
  std::size_t next(std::size_t most) {
    if (m_state == 0) return most;
    m_state = m_state * 1103515245u + 12345u;
    return std::min<std::size_t>(most, (m_state >> 16) % 97 + 1);
  }

 private:
  std::uint32_t m_state;
};

class Server {
 public:
  Server(std::string_view bytes, bool head, const ResponseLimits& limits, std::uint32_t seed)
      : m_bytes(bytes), m_parser(head, limits), m_pieces(seed), m_buffer(limits.receiveBuffer()) {}

  Outcome run() {
    Outcome out;
    // The head, as WinHttpReceiveResponse reads it.
    while (!m_parser.headReady() && !m_parser.error()) {
      parse();
      if (m_parser.headReady() || m_parser.error()) break;
      receive();
    }
    out.headReady = m_parser.headReady();
    out.status = m_parser.status();
    out.location = m_parser.location();
    // The body, as WinHttpReadData reads it.
    while (out.headReady) {
      parse();
      const std::size_t available = m_parser.bodyAt(unread());
      FUZZ_CHECK(available <= m_end - m_begin, "body bytes come from what was given");
      if (available > 0) {
        const std::size_t take = m_pieces.next(available);
        out.body.append(unread().substr(0, take));
        m_begin += take;
        m_parser.takeBody(take);
        continue;
      }
      if (m_parser.done() || m_parser.error()) break;
      receive();
    }
    out.done = m_parser.done();
    out.error = m_parser.error();
    FUZZ_CHECK(!(out.done && out.error), "a response ends one way");
    return out;
  }

 private:
  std::string_view unread() const { return {m_buffer.data() + m_begin, m_end - m_begin}; }

  void parse() {
    const std::size_t taken = m_parser.parse(unread(), m_closed);
    FUZZ_CHECK(taken <= m_end - m_begin, "the parser takes only what it was given");
    m_begin += taken;
    if (m_closed && taken == 0 && m_parser.bodyAt(unread()) == 0) {
      FUZZ_CHECK(m_parser.done() || m_parser.error() || (m_parser.headReady() && !m_sawHeadEnd),
                 "a closed connection ends the response");
    }
    if (m_parser.headReady()) m_sawHeadEnd = true;
  }

  void receive() {
    FUZZ_CHECK(!m_closed, "nothing is asked for after the close");
    std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_begin),
              m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end), m_buffer.begin());
    m_end -= m_begin;
    m_begin = 0;
    FUZZ_CHECK(m_end < m_buffer.size(), "a whole line always fits in the buffer");
    const std::size_t count = std::min(m_pieces.next(m_buffer.size() - m_end), m_bytes.size() - m_sent);
    if (count == 0) {
      m_closed = true;
      return;
    }
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_sent), count,
                m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end));
    m_sent += count;
    m_end += count;
  }

  std::string_view m_bytes;
  std::size_t m_sent = 0;
  ResponseParser m_parser;
  Pieces m_pieces;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_closed = false;
  bool m_sawHeadEnd = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool head = (data[0] & 1) != 0;
  const ResponseLimits limits = (data[0] & 2) != 0 ? ResponseLimits{} : kSmallLimits;
  const std::uint32_t seed = data[1] | 0x100u;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const Outcome whole = Server(bytes, head, limits, 0).run();
  const Outcome pieces = Server(bytes, head, limits, seed).run();
  FUZZ_CHECK(whole == pieces, "the pieces the bytes came in change nothing");
  return 0;
}
