// The reader of an HTTP/1.x response as it arrives from the network: the status line, the header
// lines and the body's framing (a length, chunks, or until the connection closes). It holds no
// bytes of its own; the caller keeps the bytes that came in and hands the parser what it has not
// taken yet. Every size a server chooses is bounded here, and anything that is not a well-formed
// response fails with ERROR_WINHTTP_INVALID_SERVER_RESPONSE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/windef.h"

namespace platform::winhttp {

// ASCII letters compared without case, as HTTP compares field names, schemes and host names.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The bounds of what a server may send. Servers stay far below the defaults; a peer that does not
// is sending no response we want. The fuzz target makes them small, so that it reaches them.
struct ResponseLimits {
  // Each line of a head (chunk-size and trailer lines too), the lines of one head, and all its
  // bytes together.
  std::size_t headLine = 8192;
  std::size_t headLines = 128;
  std::size_t headBytes = 65536;
  // Interim (1xx) responses before the real one.
  int interimResponses = 8;
  // The largest body length or chunk size a server may announce.
  std::uint64_t bodyLength = std::uint64_t{1} << 48;

  // The transport's receive buffer: what one receive takes from the socket at most, and so the
  // most one read is handed. It holds the longest line accepted, with room for what follows.
  std::size_t receiveBuffer() const { return 2 * headLine; }
};

class ResponseParser {
 public:
  // A response to HEAD has no body, whatever its headers say.
  explicit ResponseParser(bool headRequest, const ResponseLimits& limits = {})
      : m_headRequest(headRequest), m_limits(limits) {}

  // Takes the framing at the front of `in` (head lines, chunk sizes and ends, trailers) and returns
  // how many bytes it took. It stops at body data, where it needs more bytes, just after the head
  // of the final response (headReady() turns true), at the end of the body, or at a failure.
  // `closed` says that no byte will follow `in`.
  std::size_t parse(std::string_view in, bool closed);

  // How many bytes at the front of `in` are body data now, to be passed on and taken with
  // takeBody(). Only whole framing is taken by parse(), so body bytes come first in what is left.
  std::size_t bodyAt(std::string_view in) const;
  void takeBody(std::size_t count);

  bool headReady() const { return m_headReady; }
  bool done() const { return m_state == State::Done; }
  DWORD error() const { return m_error; }
  int status() const { return m_status; }
  // The Location header's value (empty when none came).
  const std::string& location() const { return m_location; }

 private:
  enum class State {
    StatusLine,
    HeaderLines,
    ChunkSize,
    ChunkData,
    ChunkEnd,
    Trailers,
    LengthData,
    CloseData,
    Done,
    Failed
  };
  enum class Field { Other, ContentLength, TransferEncoding, Location };

  // One step over `in`; returns the bytes it took, or 0 when it can go no further.
  std::size_t step(std::string_view in, bool closed);
  // The next whole line of `in` without its line end, and the bytes it spans; false when it is not
  // all there yet. A line longer than `limit` fails the response.
  bool nextLine(std::string_view in, bool closed, std::size_t limit, std::string_view& line,
                std::size_t& span);
  bool statusLine(std::string_view line);
  bool headerLine(std::string_view line);
  bool headEnd();
  bool chunkSize(std::string_view line);
  bool countHeadLine(std::size_t span);
  void startHead();
  bool fail(DWORD error);

  const bool m_headRequest;
  const ResponseLimits m_limits;
  State m_state = State::StatusLine;
  DWORD m_error = 0;
  bool m_headReady = false;
  int m_interim = 0;

  // The head being read.
  int m_status = 0;
  std::size_t m_headLines = 0;
  std::size_t m_headBytes = 0;
  Field m_lastField = Field::Other;  // the field a folded line continues
  std::string m_contentLength;
  bool m_hasContentLength = false;
  std::string m_transferEncoding;
  std::string m_location;

  std::uint64_t m_remaining = 0;  // of the body (LengthData) or of the chunk (ChunkData)
};

}  // namespace platform::winhttp
