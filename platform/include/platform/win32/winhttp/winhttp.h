// The WinHTTP subset of the layer: the synchronous HTTP client calls, for plain HTTP. A session
// holds the user agent and the proxy setting, a connection the server, and a request one exchange.
// The layer's own settings, which the program never sees, are in winhttp_testing.h.
//
// The wide strings of this surface are the compiler's wide literals (L"..."), as a Windows program
// writes them; here wchar_t holds UTF-32 instead of UTF-16, which only the conversion to UTF-8 for
// the wire sees.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

using HINTERNET = LPVOID;
using INTERNET_PORT = WORD;

inline constexpr INTERNET_PORT INTERNET_DEFAULT_PORT = 0;  // 80 for http, 443 for https
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// WinHttpOpen access types. The default proxy is the system's setting: on Linux the http_proxy,
// all_proxy and no_proxy variables of the environment (either case), direct when none is set. A
// proxy is a plain HTTP proxy, "http://host:port" or "host:port" (port 80 when left out); another
// scheme fails the send with ERROR_WINHTTP_UNRECOGNIZED_SCHEME. A bypass list (no_proxy, or
// WinHttpOpen's) names hosts, domains (".lan", "*.lan"), networks ("10.0.0.0/8"), "<local>" or
// "*", separated by commas, semicolons or spaces.
inline constexpr DWORD WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_NO_PROXY = 1;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_NAMED_PROXY = 3;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY = 4;

inline constexpr const wchar_t* WINHTTP_NO_PROXY_NAME = nullptr;
inline constexpr const wchar_t* WINHTTP_NO_PROXY_BYPASS = nullptr;
inline constexpr const wchar_t* WINHTTP_NO_REFERER = nullptr;
inline constexpr const wchar_t** WINHTTP_DEFAULT_ACCEPT_TYPES = nullptr;
inline constexpr const wchar_t* WINHTTP_NO_ADDITIONAL_HEADERS = nullptr;
inline constexpr LPVOID WINHTTP_NO_REQUEST_DATA = nullptr;

// WinHttpOpen flags: 0 is the synchronous mode, the only one here.
inline constexpr DWORD WINHTTP_FLAG_ASYNC = 0x10000000;

// WinHttpOpenRequest flags. WINHTTP_FLAG_REFRESH sends "Pragma: no-cache" and, for HTTP/1.1,
// "Cache-Control: no-cache", so that caches on the way ask the server again.
inline constexpr DWORD WINHTTP_FLAG_SECURE = 0x00800000;
inline constexpr DWORD WINHTTP_FLAG_BYPASS_PROXY_CACHE = 0x00000100;
inline constexpr DWORD WINHTTP_FLAG_REFRESH = WINHTTP_FLAG_BYPASS_PROXY_CACHE;

// Every function below fails (NULL or FALSE) with the reason in GetLastError: ERROR_INVALID_HANDLE
// for a handle that was closed or never existed, ERROR_WINHTTP_INCORRECT_HANDLE_TYPE for a handle
// of the wrong kind, ERROR_WINHTTP_INCORRECT_HANDLE_STATE for a call out of order. Handle values
// are never reused, so a stale handle always fails cleanly.

// A session. lpszAgent becomes the User-Agent header (none when NULL). The asynchronous mode is
// not supported (ERROR_NOT_SUPPORTED).
HINTERNET WinHttpOpen(const wchar_t* pszAgentW, DWORD dwAccessType, const wchar_t* pszProxyW,
                      const wchar_t* pszProxyBypassW, DWORD dwFlags);

// A connection to a server: a host name or address, no scheme and no path. As on Windows, no
// traffic happens until a request is sent.
HINTERNET WinHttpConnect(HINTERNET hSession, const wchar_t* pswzServerName, INTERNET_PORT nServerPort,
                         DWORD dwReserved);

// A request. A NULL verb is "GET", a NULL version HTTP/1.1 ("HTTP/1.0" asks for 1.0). No Accept
// header is sent. Referrers, accept types and WINHTTP_FLAG_SECURE (https) are not supported
// (ERROR_NOT_SUPPORTED).
HINTERNET WinHttpOpenRequest(HINTERNET hConnect, const wchar_t* pwszVerb, const wchar_t* pwszObjectName,
                             const wchar_t* pwszVersion, const wchar_t* pwszReferrer,
                             const wchar_t** ppwszAcceptTypes, DWORD dwFlags);

// Resolves the name, connects and sends the request; blocks until it went out or failed
// (ERROR_WINHTTP_NAME_NOT_RESOLVED, ERROR_WINHTTP_CANNOT_CONNECT, ERROR_WINHTTP_TIMEOUT). Extra
// headers and a request body are not supported (ERROR_NOT_SUPPORTED).
BOOL WinHttpSendRequest(HINTERNET hRequest, const wchar_t* lpszHeaders, DWORD dwHeadersLength,
                        LPVOID lpOptional, DWORD dwOptionalLength, DWORD dwTotalLength, DWORD_PTR dwContext);

// Blocks until the status line and headers of the final response are in. Redirects (301, 302,
// 303, 307, 308) are followed as WinHTTP does by default, at most 10, to http URLs only
// (ERROR_WINHTTP_REDIRECT_FAILED). A response that is not well-formed HTTP/1.x, or whose head
// exceeds the transport's limits, fails with ERROR_WINHTTP_INVALID_SERVER_RESPONSE.
BOOL WinHttpReceiveResponse(HINTERNET hRequest, LPVOID lpReserved);

// How many body bytes can be read now; blocks until some arrived or the body ended (0). The
// transfer-coding (chunked) is removed, any content-coding (gzip) is not.
BOOL WinHttpQueryDataAvailable(HINTERNET hRequest, LPDWORD lpdwNumberOfBytesAvailable);

// Reads at most dwNumberOfBytesToRead body bytes; blocks like WinHttpQueryDataAvailable. TRUE with
// 0 bytes read means the body is complete. *lpdwNumberOfBytesRead is zeroed first.
BOOL WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                     LPDWORD lpdwNumberOfBytesRead);

// Closes any handle. Closing a request ends its transfer at once, and a call blocked on it in
// another thread returns FALSE with ERROR_WINHTTP_OPERATION_CANCELLED. A request keeps what it
// needs of its connection and session, so their handles may be closed first.
BOOL WinHttpCloseHandle(HINTERNET hInternet);
