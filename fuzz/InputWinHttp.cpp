#include "fuzz/InputWinHttp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "fuzz/FuzzCheck.h"
#include "platform/win32/windows.h"

namespace fuzzhttp {

namespace {

enum class Kind { Session, Connection, Request };

struct Handle {
  Kind kind;
  bool sent = false;
  bool received = false;
  std::size_t offset = 0;  // of the next body byte (requests)
};

std::span<const std::uint8_t> g_body;
// Handle values are never reused, as in WinHTTP, so a stale handle is never taken for a new one.
std::map<std::uintptr_t, Handle> g_handles;
std::uintptr_t g_lastHandle = 0;

HINTERNET open(Kind kind) {
  g_handles.emplace(++g_lastHandle, Handle{kind});
  return reinterpret_cast<HINTERNET>(g_lastHandle);
}

// The download only ever calls with open handles of the right kind in the right order; anything
// else is a fault of the caller, which a real WinHTTP would fail and this one reports.
Handle& find(HINTERNET handle, Kind kind) {
  const auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
  FUZZ_CHECK(it != g_handles.end(), "only open handles are used");
  FUZZ_CHECK(it->second.kind == kind, "a handle of the kind the call takes");
  return it->second;
}

}  // namespace

void SetResponseBody(std::span<const std::uint8_t> body) { g_body = body; }

int OpenHandles() { return static_cast<int>(g_handles.size()); }

}  // namespace fuzzhttp

using fuzzhttp::Kind;

HINTERNET WinHttpOpen(const wchar_t*, DWORD, const wchar_t*, const wchar_t*, DWORD) {
  return fuzzhttp::open(Kind::Session);
}

HINTERNET WinHttpConnect(HINTERNET hSession, const wchar_t*, INTERNET_PORT, DWORD) {
  fuzzhttp::find(hSession, Kind::Session);
  return fuzzhttp::open(Kind::Connection);
}

HINTERNET WinHttpOpenRequest(HINTERNET hConnect, const wchar_t*, const wchar_t*, const wchar_t*,
                             const wchar_t*, const wchar_t**, DWORD) {
  fuzzhttp::find(hConnect, Kind::Connection);
  return fuzzhttp::open(Kind::Request);
}

BOOL WinHttpSendRequest(HINTERNET hRequest, const wchar_t*, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR) {
  fuzzhttp::find(hRequest, Kind::Request).sent = true;
  return TRUE;
}

BOOL WinHttpReceiveResponse(HINTERNET hRequest, LPVOID) {
  fuzzhttp::Handle& h = fuzzhttp::find(hRequest, Kind::Request);
  FUZZ_CHECK(h.sent, "the response comes after the request went out");
  h.received = true;
  return TRUE;
}

BOOL WinHttpQueryDataAvailable(HINTERNET hRequest, LPDWORD lpdwNumberOfBytesAvailable) {
  fuzzhttp::Handle& h = fuzzhttp::find(hRequest, Kind::Request);
  FUZZ_CHECK(h.received, "the body is read after the response came");
  *lpdwNumberOfBytesAvailable =
      static_cast<DWORD>(std::min(fuzzhttp::kPieceSize, fuzzhttp::g_body.size() - h.offset));
  return TRUE;
}

BOOL WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                     LPDWORD lpdwNumberOfBytesRead) {
  fuzzhttp::Handle& h = fuzzhttp::find(hRequest, Kind::Request);
  FUZZ_CHECK(h.received, "the body is read after the response came");
  const std::size_t count = std::min(
      {std::size_t{dwNumberOfBytesToRead}, fuzzhttp::kPieceSize, fuzzhttp::g_body.size() - h.offset});
  if (count > 0) std::memcpy(lpBuffer, fuzzhttp::g_body.data() + h.offset, count);
  h.offset += count;
  *lpdwNumberOfBytesRead = static_cast<DWORD>(count);
  return TRUE;
}

BOOL WinHttpCloseHandle(HINTERNET hInternet) {
  FUZZ_CHECK(fuzzhttp::g_handles.erase(reinterpret_cast<std::uintptr_t>(hInternet)) == 1,
             "only open handles are closed");
  return TRUE;
}
