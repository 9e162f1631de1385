// The WinHTTP calls: handle checks, the request's URL and settings, and the test-only seams.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/winhttp/HandleTable.h"
#include "platform/win32/winhttp/Transfer.h"
#include "platform/win32/winhttp/winhttp.h"
#include "platform/win32/winhttp/winhttp_testing.h"

namespace platform::winhttp {

namespace {

struct TestingOverrides {
  std::mutex mutex;
  std::optional<Timeouts> timeouts;
  std::optional<HostRedirection> redirection;
  std::function<void()> beforeRequest;
};

TestingOverrides& Overrides() {
  static TestingOverrides* const overrides = new TestingOverrides;
  return *overrides;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(const wchar_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text != L'\0'; ++text) {
    const auto c = static_cast<char32_t>(*text);
    AppendUtf8(out, c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? c : U'\uFFFD');
  }
  return out;
}

// WinHTTP escapes what may not stand in a URL as it is: the request line must stay one token.
std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnsafe = " \"<>\\^`{|}";
  std::string out;
  if (path.empty() || path.front() != '/') out += '/';
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || kUnsafe.find(ch) != std::string_view::npos) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string BuildUrl(const Connection& connection, const Request& request) {
  constexpr INTERNET_PORT defaultPort = INTERNET_DEFAULT_HTTP_PORT;
  std::string url = "http://";
  // An IPv6 address stands in brackets.
  url += connection.host.find(':') != std::string::npos ? "[" + connection.host + "]" : connection.host;
  if (connection.port != INTERNET_DEFAULT_PORT && connection.port != defaultPort) {
    url += ':' + std::to_string(connection.port);
  }
  return url + EscapePath(request.object);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The object behind a handle when it is of the kind wanted; otherwise null with the error set.
template <class T>
std::shared_ptr<T> Lookup(HINTERNET handle, HandleKind kind) {
  std::shared_ptr<HandleObject> object = Handles().find(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind != kind) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}

// Runs one call on a request's transfer, one call at a time per request.
template <class Call>
BOOL OnTransfer(HINTERNET handle, Call call) {
  const std::shared_ptr<Request> request = Lookup<Request>(handle, HandleKind::Request);
  if (!request) return FALSE;
  std::lock_guard lock(request->callMutex);
  const DWORD error = call(*request);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

}  // namespace

void SetDefaultTimeoutsForTesting(const Timeouts* timeouts) {
  std::lock_guard lock(Overrides().mutex);
  Overrides().timeouts = timeouts ? std::optional(*timeouts) : std::nullopt;
}

void SetHostAddressForTesting(const char* host, const char* address, unsigned port) {
  std::lock_guard lock(Overrides().mutex);
  Overrides().redirection.reset();
  if (host != nullptr && address != nullptr) Overrides().redirection = HostRedirection{host, address, port};
}

void SetBeforeRequestHookForTesting(std::function<void()> hook) {
  std::lock_guard lock(Overrides().mutex);
  Overrides().beforeRequest = std::move(hook);
}

}  // namespace platform::winhttp

using namespace platform::winhttp;

HINTERNET WinHttpOpen(const wchar_t* pszAgentW, DWORD dwAccessType, const wchar_t* pszProxyW,
                      const wchar_t* pszProxyBypassW, DWORD dwFlags) {
  if (dwFlags & WINHTTP_FLAG_ASYNC) {
    Fail(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto session = std::make_shared<Session>();
  switch (dwAccessType) {
    case WINHTTP_ACCESS_TYPE_DEFAULT_PROXY:
    case WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY:
      session->proxyMode = ProxyMode::System;
      break;
    case WINHTTP_ACCESS_TYPE_NO_PROXY:
      session->proxyMode = ProxyMode::Direct;
      break;
    case WINHTTP_ACCESS_TYPE_NAMED_PROXY:
      if (pszProxyW == nullptr || *pszProxyW == L'\0') {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      session->proxyMode = ProxyMode::Named;
      session->proxy = ToUtf8(pszProxyW);
      session->proxyBypass = ToUtf8(pszProxyBypassW);
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  session->userAgent = ToUtf8(pszAgentW);
  {
    std::lock_guard lock(Overrides().mutex);
    if (Overrides().timeouts) session->timeouts = *Overrides().timeouts;
  }
  return Handles().insert(std::move(session));
}

HINTERNET WinHttpConnect(HINTERNET hSession, const wchar_t* pswzServerName, INTERNET_PORT nServerPort,
                         DWORD dwReserved) {
  std::shared_ptr<Session> session = Lookup<Session>(hSession, HandleKind::Session);
  if (!session) return nullptr;
  if (pswzServerName == nullptr || *pswzServerName == L'\0' || dwReserved != 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->session = std::move(session);
  connection->host = ToUtf8(pswzServerName);
  connection->port = nServerPort;
  // A host name with a scheme, a path or a space is no host name.
  if (connection->host.find_first_of("/ ?#@") != std::string::npos) {
    Fail(ERROR_WINHTTP_INVALID_URL);
    return nullptr;
  }
  return Handles().insert(std::move(connection));
}

HINTERNET WinHttpOpenRequest(HINTERNET hConnect, const wchar_t* pwszVerb, const wchar_t* pwszObjectName,
                             const wchar_t* pwszVersion, const wchar_t* pwszReferrer,
                             const wchar_t** ppwszAcceptTypes, DWORD dwFlags) {
  std::shared_ptr<Connection> connection = Lookup<Connection>(hConnect, HandleKind::Connection);
  if (!connection) return nullptr;
  if (pwszReferrer != nullptr || ppwszAcceptTypes != nullptr) {
    Fail(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Only plain HTTP is spoken here.
  if (dwFlags & WINHTTP_FLAG_SECURE) {
    Fail(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const std::string version = ToUtf8(pwszVersion);
  if (!version.empty() && version != "HTTP/1.1" && version != "HTTP/1.0") {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto transfer = std::make_unique<Transfer>();
  if (!transfer->valid()) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto request = std::make_shared<Request>(std::move(transfer));
  request->connection = std::move(connection);
  request->verb = pwszVerb != nullptr && *pwszVerb != L'\0' ? ToUtf8(pwszVerb) : "GET";
  request->object = ToUtf8(pwszObjectName);
  request->http10 = version == "HTTP/1.0";
  request->flags = dwFlags;
  return Handles().insert(std::move(request));
}

BOOL WinHttpSendRequest(HINTERNET hRequest, const wchar_t* lpszHeaders, DWORD dwHeadersLength,
                        LPVOID lpOptional, DWORD dwOptionalLength, DWORD dwTotalLength,
                        DWORD_PTR /*dwContext*/) {
  const bool headers = lpszHeaders != nullptr && dwHeadersLength != 0 && *lpszHeaders != L'\0';
  if (headers || (lpOptional != nullptr && dwOptionalLength != 0) || dwTotalLength != 0) {
    // Checked after the handle, as a bad handle is the first thing WinHTTP reports.
    if (!Lookup<Request>(hRequest, HandleKind::Request)) return FALSE;
    return Fail(ERROR_NOT_SUPPORTED);
  }
  return OnTransfer(hRequest, [](Request& request) {
    const Connection& connection = *request.connection;
    const Session& session = *connection.session;
    RequestSettings settings;
    settings.url = BuildUrl(connection, request);
    settings.verb = request.verb;
    settings.http10 = request.http10;
    settings.refresh = (request.flags & WINHTTP_FLAG_REFRESH) != 0;
    settings.userAgent = session.userAgent;
    settings.proxyMode = session.proxyMode;
    settings.proxy = session.proxy;
    settings.proxyBypass = session.proxyBypass;
    settings.timeouts = session.timeouts;
    {
      std::lock_guard lock(Overrides().mutex);
      settings.redirection = Overrides().redirection;
      settings.beforeRequest = Overrides().beforeRequest;
    }
    return request.transfer->send(settings);
  });
}

BOOL WinHttpReceiveResponse(HINTERNET hRequest, LPVOID lpReserved) {
  if (lpReserved != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return OnTransfer(hRequest, [](Request& request) { return request.transfer->receiveResponse(); });
}

BOOL WinHttpQueryDataAvailable(HINTERNET hRequest, LPDWORD lpdwNumberOfBytesAvailable) {
  return OnTransfer(hRequest, [&](Request& request) {
    DWORD available = 0;
    const DWORD error = request.transfer->queryDataAvailable(available);
    if (lpdwNumberOfBytesAvailable != nullptr) *lpdwNumberOfBytesAvailable = available;
    return error;
  });
}

BOOL WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                     LPDWORD lpdwNumberOfBytesRead) {
  if (lpdwNumberOfBytesRead != nullptr) *lpdwNumberOfBytesRead = 0;
  if (lpBuffer == nullptr && dwNumberOfBytesToRead != 0) return Fail(ERROR_INVALID_PARAMETER);
  return OnTransfer(hRequest, [&](Request& request) {
    DWORD read = 0;
    const DWORD error = request.transfer->read(lpBuffer, dwNumberOfBytesToRead, read);
    if (lpdwNumberOfBytesRead != nullptr) *lpdwNumberOfBytesRead = read;
    return error;
  });
}

BOOL WinHttpCloseHandle(HINTERNET hInternet) {
  const std::shared_ptr<HandleObject> object = Handles().remove(hInternet);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  object->onClose();
  return TRUE;
}
