// Sends one request to the host named on the command line, directly, and says how it went: the
// name-lookup test runs it where no name server can be asked.
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/winhttp/winhttp.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string narrow = argv[1];
  const std::wstring host(narrow.begin(), narrow.end());
  HINTERNET session = WinHttpOpen(L"probe", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, host.c_str(), INTERNET_DEFAULT_HTTP_PORT, 0);
  HINTERNET request = WinHttpOpenRequest(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0);
  if (request == nullptr) {
    std::printf("open failed %u\n", GetLastError());
    return 1;
  }
  const BOOL sent = WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0);
  std::printf(sent ? "sent\n" : "send failed %u\n", GetLastError());
  WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
  return 0;
}
