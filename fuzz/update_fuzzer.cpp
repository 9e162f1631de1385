// The update check over arbitrary version documents: the input is the body of the server's
// answer, which the program's own download loop reads through the fuzzer's WinHTTP. What
// CheckForUpdates reports is compared with a plain reading of the lookup rule:
//  - the download keeps the body whole up to 200000 bytes; a longer body stops at the first piece
//    that no longer fits, keeping the pieces before it;
//  - the document ends at its first zero byte;
//  - after the first "CorvaneBlocker", the first "<version>" starts the version, of which at most
//    12 characters are looked at, and which "</ve" within them must close;
//  - a version equal to "3.0" (ignoring case) is no update; any other is, and is handed back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/InputWinHttp.h"
#include "update/UpdateCheck.h"

namespace {

constexpr std::size_t kDocumentLimit = 200000;

struct Expected {
  bool newer = false;
  std::string version;
};

// The reference is not under test: its branches would only lead the fuzzer astray.
__attribute__((no_sanitize("coverage"))) bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

__attribute__((no_sanitize("coverage"))) Expected lookUp(std::string_view body) {
  std::size_t kept = body.size();
  if (kept > kDocumentLimit) kept = kDocumentLimit / fuzzhttp::kPieceSize * fuzzhttp::kPieceSize;
  std::string_view document = body.substr(0, kept);
  document = document.substr(0, document.find('\0'));

  const std::size_t product = document.find("CorvaneBlocker");
  if (product == std::string_view::npos) return {};
  const std::size_t tag = document.find("<version>", product);
  if (tag == std::string_view::npos) return {};
  const std::string_view window = document.substr(tag + 9, 12);
  const std::size_t close = window.find("</ve");
  if (close == std::string_view::npos) return {};
  const std::string_view version = window.substr(0, close);
  if (equalIgnoringCase(version, "3.0")) return {};
  return {true, std::string(version)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzhttp::SetResponseBody({data, size});
  char latest[256];
  std::memset(latest, '?', sizeof latest);
  const BOOL newer = CheckForUpdates(latest);
  FUZZ_CHECK(fuzzhttp::OpenHandles() == 0, "the download closes every handle it opened");
  FUZZ_CHECK(std::memchr(latest, '\0', sizeof latest) != nullptr, "the version handed back is terminated");

  const Expected expected = lookUp({reinterpret_cast<const char*>(data), size});
  FUZZ_CHECK((newer != FALSE) == expected.newer, "an update is reported exactly when the document names one");
  FUZZ_CHECK(latest == expected.version, "the version handed back is the one the document names");
  return 0;
}
