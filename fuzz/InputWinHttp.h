// A WinHTTP of the update fuzzer's own: every request is answered at once with the body set here,
// handed out in the pieces a real transfer delivers, so that the program's download loop runs as
// it is and nothing goes to the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzzhttp {

// The largest piece one WinHttpQueryDataAvailable reports: the transport's receive buffer.
inline constexpr std::size_t kPieceSize = 16384;

// The body of the responses to come; it must outlive them.
void SetResponseBody(std::span<const std::uint8_t> body);

// Handles opened and not closed yet.
int OpenHandles();

}  // namespace fuzzhttp
