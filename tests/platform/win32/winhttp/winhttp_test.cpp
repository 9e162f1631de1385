// The WinHTTP calls against a real HTTP server on 127.0.0.1: the request as it goes out, handles
// that fail cleanly, the error codes of failed exchanges, bodies as they arrive, redirects, and a
// transfer that costs no more memory than the reads asked for and ends when its handle closes.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "http_test_server.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/winhttp/ResponseParser_internal.h"
#include "platform/win32/winhttp/winhttp.h"
#include "platform/win32/winhttp/winhttp_testing.h"
#include "tests/support/temp_dir.h"

namespace {

using httptest::HttpServer;
using httptest::Response;

constexpr wchar_t kAgent[] = L"Layer Test Agent";

// The handles of one request, closed in the reverse order of opening.
struct Exchange {
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  ~Exchange() {
    for (HINTERNET h : {request, connection, session}) {
      if (h) WinHttpCloseHandle(h);
    }
  }
};

struct BodyResult {
  std::string body;
  DWORD error = 0;  // of the call that failed, 0 when the body ended normally
};

// Reads a body the way the program does: ask what is available, read exactly that.
BodyResult ReadBody(HINTERNET request) {
  BodyResult result;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      result.error = GetLastError();
      return result;
    }
    if (available == 0) return result;
    std::string piece(available, '\0');
    DWORD read = 0;
    if (!WinHttpReadData(request, piece.data(), available, &read)) {
      result.error = GetLastError();
      return result;
    }
    result.body.append(piece, 0, read);
  }
}

class WinHttpTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::winhttp::SetHostAddressForTesting(nullptr, nullptr, 0);
    platform::winhttp::SetDefaultTimeoutsForTesting(nullptr);
    platform::winhttp::SetBeforeRequestHookForTesting({});
  }

  // A request for `path` on the maker's host, which the seam sends to `port` on 127.0.0.1.
  void open(Exchange& x, unsigned short port, const wchar_t* path = L"/product_versions.xml",
            DWORD flags = WINHTTP_FLAG_REFRESH, const wchar_t* version = nullptr) {
    platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1", port);
    x.session = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    ASSERT_NE(x.session, nullptr);
    x.connection = WinHttpConnect(x.session, L"www.quenfort.com", INTERNET_DEFAULT_HTTP_PORT, 0);
    ASSERT_NE(x.connection, nullptr);
    x.request = WinHttpOpenRequest(x.connection, L"GET", path, version, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    ASSERT_NE(x.request, nullptr);
  }

  static void shortTimeouts(int receiveMs) {
    platform::winhttp::Timeouts timeouts;
    timeouts.receiveMs = receiveMs;
    platform::winhttp::SetDefaultTimeoutsForTesting(&timeouts);
  }

  static bool send(HINTERNET request) {
    return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) !=
           FALSE;
  }

  httptest::NoProxyVariables m_noProxy;
};

// ---------------------------------------------------------------------------------------------
// The request

struct RequestCase {
  const char* name;
  DWORD flags;
  const wchar_t* version;
  const char* requestLine;
  bool pragma;
  bool cacheControl;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class RequestFormTest : public WinHttpTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestFormTest, GoesOutAsWinHttpSendsIt) {
  const RequestCase& c = GetParam();
  HttpServer server([](httptest::Connection& conn) { conn.send(Response(200, "hello")); });
  Exchange x;
  open(x, server.port(), L"/product_versions.xml", c.flags, c.version);
  ASSERT_TRUE(send(x.request)) << GetLastError();
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
  EXPECT_EQ(ReadBody(x.request).body, "hello");

  ASSERT_EQ(server.requests().size(), 1u);
  const httptest::ReceivedRequest r = server.requests()[0];
  EXPECT_EQ(r.requestLine, c.requestLine);
  EXPECT_EQ(r.header("Host"), "www.quenfort.com");
  EXPECT_EQ(r.header("User-Agent"), "Layer Test Agent");
  EXPECT_FALSE(r.hasHeader("Accept")) << "no accept types were given";
  EXPECT_EQ(r.header("Pragma"), c.pragma ? "no-cache" : "");
  EXPECT_EQ(r.header("Cache-Control"), c.cacheControl ? "no-cache" : "");
}

INSTANTIATE_TEST_SUITE_P(Forms, RequestFormTest,
                         ::testing::Values(RequestCase{"Refresh", WINHTTP_FLAG_REFRESH, nullptr,
                                                       "GET /product_versions.xml HTTP/1.1", true, true},
                                           RequestCase{"Plain", 0, nullptr,
                                                       "GET /product_versions.xml HTTP/1.1", false, false},
                                           RequestCase{"RefreshHttp10", WINHTTP_FLAG_REFRESH, L"HTTP/1.0",
                                                       "GET /product_versions.xml HTTP/1.0", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What may not stand in a URL as it is goes out percent-escaped, UTF-8 first; what may stays.
TEST_F(WinHttpTest, UnsafeCharactersOfTheObjectNameAreEscaped) {
  const struct {
    const wchar_t* object;
    const char* requestLine;
  } cases[] = {
      {L"/a b<>.xml", "GET /a%20b%3C%3E.xml HTTP/1.1"},
      {L"/q\"{}|\\^`.xml", "GET /q%22%7B%7D%7C%5C%5E%60.xml HTTP/1.1"},
      {L"/caf\u00e9\t.xml", "GET /caf%C3%A9%09.xml HTTP/1.1"},
      {L"/kept%20as-is.php?a=1&b=~x", "GET /kept%20as-is.php?a=1&b=~x HTTP/1.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requestLine);
    HttpServer server([](httptest::Connection& conn) { conn.send(Response(200, "ok")); });
    Exchange x;
    open(x, server.port(), c.object);
    ASSERT_TRUE(send(x.request)) << GetLastError();
    ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].requestLine, c.requestLine);
  }
}

// The hosts to reach without the proxy come from no_proxy or, as other tools read it, NO_PROXY.
TEST_F(WinHttpTest, EitherCaseOfNoProxyBypassesTheProxy) {
  for (const char* variable : {"no_proxy", "NO_PROXY"}) {
    SCOPED_TRACE(variable);
    HttpServer proxy([](httptest::Connection& conn) { conn.send(Response(200, "from the proxy")); });
    HttpServer direct([](httptest::Connection& conn) { conn.send(Response(200, "from the server")); });
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    ::setenv(variable, "localhost,.quenfort.com", 1);
    {
      Exchange x;
      open(x, direct.port());
      ASSERT_TRUE(send(x.request)) << GetLastError();
      ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
      EXPECT_EQ(ReadBody(x.request).body, "from the server");
    }
    ::unsetenv(variable);
    EXPECT_TRUE(proxy.requests().empty());
    ASSERT_EQ(direct.requests().size(), 1u);
    EXPECT_EQ(direct.requests()[0].requestLine, "GET /product_versions.xml HTTP/1.1");
  }
}

// A bypass list, WinHttpOpen's as much as no_proxy, names hosts, domains at a dot, networks,
// "<local>" (names without a dot) and "*", separated by commas, semicolons or spaces.
TEST_F(WinHttpTest, BypassListsNameHostsDomainsAndNetworks) {
  const struct {
    const wchar_t* list;
    bool byAddress;  // the request names 127.0.0.1 rather than the maker's host
    bool direct;
  } cases[] = {
      {L"www.quenfort.com", false, true},
      {L"WWW.Quenfort.COM", false, true},
      {L".quenfort.com", false, true},
      {L"*.quenfort.com", false, true},
      {L"other.lan;quenfort.com", false, true},
      {L"other.lan quenfort.com", false, true},
      {L"*", false, true},
      {L"enfort.com", false, false},
      {L"<local>", false, false},
      {L"127.0.0.0/8", false, false},
      {L"127.0.0.0/8", true, true},
      {L"10.0.0.0/8", true, false},
      {L"<local>", true, false},
      {L"127.0.0.0/", true, false},
      {L"127.0.0.0/x", true, false},
      {L"127.0.0.1/33", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.byAddress ? "127.0.0.1" : "www.quenfort.com") << " against "
                                    << std::string(c.list, c.list + std::wcslen(c.list)));
    HttpServer proxy([](httptest::Connection& conn) { conn.send(Response(200, "from the proxy")); });
    HttpServer direct([](httptest::Connection& conn) { conn.send(Response(200, "from the server")); });
    platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1", direct.port());
    const std::string proxyName = "127.0.0.1:" + std::to_string(proxy.port());
    const std::wstring wideProxy(proxyName.begin(), proxyName.end());
    Exchange x;
    x.session = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, wideProxy.c_str(), c.list, 0);
    ASSERT_NE(x.session, nullptr);
    x.connection = c.byAddress
                       ? WinHttpConnect(x.session, L"127.0.0.1", direct.port(), 0)
                       : WinHttpConnect(x.session, L"www.quenfort.com", INTERNET_DEFAULT_HTTP_PORT, 0);
    ASSERT_NE(x.connection, nullptr);
    x.request = WinHttpOpenRequest(x.connection, L"GET", L"/product_versions.xml", nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    ASSERT_NE(x.request, nullptr);
    ASSERT_TRUE(send(x.request)) << GetLastError();
    ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
    EXPECT_EQ(ReadBody(x.request).body, c.direct ? "from the server" : "from the proxy");
  }
}

// ---------------------------------------------------------------------------------------------
// Handles

TEST_F(WinHttpTest, StaleAndWrongHandlesFailCleanly) {
  HttpServer server([](httptest::Connection& conn) { conn.send(Response(200, "still here")); });
  Exchange x;
  open(x, server.port());

  SetLastError(0);
  EXPECT_FALSE(WinHttpCloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WinHttpCloseHandle(reinterpret_cast<HINTERNET>(0x1234)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A handle of another kind.
  EXPECT_EQ(WinHttpOpenRequest(x.session, L"GET", L"/", nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
  EXPECT_FALSE(send(x.connection));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
  DWORD available = 7;
  EXPECT_FALSE(WinHttpQueryDataAvailable(x.session, &available));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);

  // Calls out of order.
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  EXPECT_FALSE(WinHttpQueryDataAvailable(x.request, &available));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);

  // The request keeps what it needs of its parents, which may go first.
  ASSERT_TRUE(WinHttpCloseHandle(x.session));
  ASSERT_TRUE(WinHttpCloseHandle(x.connection));
  EXPECT_EQ(WinHttpConnect(x.session, L"www.quenfort.com", 80, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  const HINTERNET staleSession = std::exchange(x.session, nullptr);
  x.connection = nullptr;
  ASSERT_TRUE(send(x.request)) << GetLastError();
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(ReadBody(x.request).body, "still here");
  EXPECT_FALSE(send(x.request)) << "a request goes out once";
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);

  ASSERT_TRUE(WinHttpCloseHandle(x.request));
  const HINTERNET closed = std::exchange(x.request, nullptr);
  DWORD read = 99;
  char byte;
  EXPECT_FALSE(WinHttpReadData(closed, &byte, 1, &read));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(read, 0u) << "the count is zeroed first";
  EXPECT_FALSE(WinHttpCloseHandle(closed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A new session never takes an old handle's value.
  const HINTERNET fresh = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  EXPECT_NE(fresh, staleSession);
  EXPECT_NE(fresh, closed);
  WinHttpCloseHandle(fresh);
}

// ---------------------------------------------------------------------------------------------
// Failed exchanges

TEST_F(WinHttpTest, RefusedConnectionFailsTheSend) {
  Exchange x;
  open(x, httptest::UnusedPort());
  EXPECT_FALSE(send(x.request));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_CANNOT_CONNECT);
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
}

TEST_F(WinHttpTest, ServerThatNeverAnswersTimesOutTheResponse) {
  shortTimeouts(300);
  HttpServer server([](httptest::Connection& conn) { conn.waitForClientClose(); });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << "the request went out: " << GetLastError();
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_TIMEOUT);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(WinHttpTest, BodyThatStopsComingTimesOutTheRead) {
  shortTimeouts(300);
  HttpServer server([](httptest::Connection& conn) {
    if (conn.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345")) conn.waitForClientClose();
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << "the headers are in";
  const BodyResult result = ReadBody(x.request);
  EXPECT_EQ(result.body, "12345");
  EXPECT_EQ(result.error, ERROR_WINHTTP_TIMEOUT);
}

// The receive time-out counts from the last bytes that came, not from the call's start: headers
// that arrive a line at a time, each well within the time-out but all of them together taking
// several times longer, are a response that is still coming.
TEST_F(WinHttpTest, HeadersTricklingInWithinTheTimeOutAreReceived) {
  shortTimeouts(600);
  HttpServer server([](httptest::Connection& conn) {
    const char* const lines[] = {
        "HTTP/1.1 200 OK\r\n", "X-One: 1\r\n",          "X-Two: 2\r\n", "X-Three: 3\r\n",
        "X-Four: 4\r\n",       "Content-Length: 4\r\n", "\r\nbody"};
    for (const char* line : lines) {
      if (!conn.send(line) || !conn.pause(150)) return;
    }
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << GetLastError();
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
  const BodyResult result = ReadBody(x.request);
  EXPECT_EQ(result.error, 0u);
  EXPECT_EQ(result.body, "body");
}

// A header line of the longest length taken may arrive with its CR in one read and its LF in the
// next; it is a line of that length still, not one too long.
TEST_F(WinHttpTest, LongestHeaderLineWhoseLineEndArrivesInTwoPartsIsTaken) {
  const std::string field = "X-Long: " + std::string(platform::winhttp::ResponseLimits{}.headLine - 8, 'a');
  HttpServer server([&](httptest::Connection& conn) {
    if (!conn.send("HTTP/1.1 200 OK\r\n" + field + "\r") || !conn.pause(100)) return;
    conn.send("\nContent-Length: 2\r\n\r\nok");
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << GetLastError();
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
  EXPECT_EQ(ReadBody(x.request).body, "ok");
}

// The name lookup runs in a private mount namespace whose nsswitch.conf reads the hosts file
// only, so that an unknown name fails without a question to any name server.
TEST(WinHttpNames, UnknownNameFailsWithNameNotResolved) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare -rm (user and mount namespaces) is not permitted here";
  }
  const testsupport::TempDir folder("winhttp-names");
  const std::string nsswitch = folder / "nsswitch.conf";
  std::ofstream(nsswitch) << "hosts: files\n";
  const std::string command = "unshare -rm sh -c 'mount --bind " + nsswitch +
                              " /etc/nsswitch.conf && exec \"$0\" no-such-host.quenfort.test' " +
                              WINHTTP_PROBE + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  ASSERT_TRUE(got);
  EXPECT_STREQ(line, "send failed 12007\n");
}

// ---------------------------------------------------------------------------------------------
// Bodies

struct BodyCase {
  const char* name;
  std::string response;
  std::string body;
  DWORD error;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class BodyTest : public WinHttpTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyTest, ReadsWhatTheServerSent) {
  const BodyCase& c = GetParam();
  HttpServer server([&](httptest::Connection& conn) { conn.send(c.response); });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << GetLastError();
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
  const BodyResult result = ReadBody(x.request);
  EXPECT_EQ(result.body, c.body);
  EXPECT_EQ(result.error, c.error);
  if (c.error == 0) {
    // At the end, every further read says so again.
    DWORD read = 5;
    char byte;
    EXPECT_TRUE(WinHttpReadData(x.request, &byte, 1, &read));
    EXPECT_EQ(read, 0u);
  }
}

const std::string kLongBody = [] {
  std::string body;
  for (int i = 0; body.size() < 100000; ++i) body += "line " + std::to_string(i) + "\n";
  return body;
}();

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyTest,
    ::testing::Values(
        BodyCase{"WithLength", Response(200, kLongBody), kLongBody, 0},
        BodyCase{"Empty", Response(200, ""), "", 0},
        BodyCase{"ErrorPage", Response(404, "<h1>Not here</h1>"), "<h1>Not here</h1>", 0},
        BodyCase{"Chunked",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + httptest::Chunked(kLongBody, 777),
                 kLongBody, 0},
        BodyCase{"UntilClose", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length given",
                 "no length given", 0},
        BodyCase{"GzipKeptAsSent",
                 Response(200, std::string("\x1f\x8b\x08\0raw", 7), "Content-Encoding: gzip\r\n"),
                 std::string("\x1f\x8b\x08\0raw", 7), 0},
        BodyCase{"ClosedMidBody", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(600, 'x'),
                 std::string(600, 'x'), ERROR_WINHTTP_CONNECTION_ERROR},
        BodyCase{"ClosedMidChunk",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n20\r\nshort",
                 "0123456789abcdefshort", ERROR_WINHTTP_CONNECTION_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinHttpTest, ServerThatClosesBeforeItsHeadersGivesAnInvalidResponse) {
  HttpServer server([](httptest::Connection&) {});
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << GetLastError();
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
}

// What is not a well-formed HTTP/1.x response, or exceeds the bounds of one, is an invalid
// response: in its head, WinHttpReceiveResponse fails; in the body's framing, the read that reaches
// it fails after the bytes before it were read.
struct MalformedCase {
  const char* name;
  std::string response;
  bool headFails;
  std::string bodyBefore;  // when the body fails: what is read first
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedTest : public WinHttpTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTest, IsAnInvalidServerResponse) {
  const MalformedCase& c = GetParam();
  HttpServer server([&](httptest::Connection& conn) {
    if (conn.send(c.response)) conn.waitForClientClose();
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << GetLastError();
  if (c.headFails) {
    EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    return;
  }
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
  const BodyResult result = ReadBody(x.request);
  EXPECT_EQ(result.body, c.bodyBefore);
  EXPECT_EQ(result.error, ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
}

std::string HeadWithLines(int count) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < count; ++i) head += "X-Line-" + std::to_string(i) + ": 1\r\n";
  return head + "Content-Length: 2\r\n\r\nok";
}

std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Responses, MalformedTest,
    ::testing::Values(
        MalformedCase{"NotHttp", "<html>hello</html>\r\n\r\n", true, ""},
        MalformedCase{"StatusCodeNotThreeDigits", "HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
        MalformedCase{"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n", true, ""},
        MalformedCase{
            "HeaderLineTooLong",
            "HTTP/1.1 200 OK\r\nX-Long: " + std::string(9000, 'a') + "\r\nContent-Length: 0\r\n\r\n", true,
            ""},
        MalformedCase{"HeaderLineTooLongAndNeverEnding",
                      "HTTP/1.1 200 OK\r\nX-Long: " + std::string(40000, 'a'), true, ""},
        MalformedCase{"TooManyHeaderLines", HeadWithLines(200), true, ""},
        MalformedCase{"ConflictingLengths",
                      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello", true, ""},
        MalformedCase{"LengthNotANumber", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", true, ""},
        MalformedCase{"TransferCodingNotChunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nzz",
                      true, ""},
        MalformedCase{"EndlessInterimResponses", Repeated("HTTP/1.1 100 Continue\r\n\r\n", 20), true, ""},
        MalformedCase{
            "ChunkSizeNotHex",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\nmore\r\n0\r\n\r\n", false,
            "abc"},
        MalformedCase{
            "ChunkSizeTooLarge",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nffffffffffffffff\r\nx", false,
            "abc"},
        MalformedCase{"ChunkNotEndedByLineEnd",
                      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", false,
                      "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The body comes as it arrives: the first bytes can be read while the server still holds the rest.
TEST_F(WinHttpTest, BytesAreReadAsTheyArrive) {
  std::atomic<bool> more{false};
  HttpServer server([&](httptest::Connection& conn) {
    conn.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nA");
    while (!more) {
      if (!conn.pause(5)) return;
    }
    conn.send("B");
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  DWORD available = 0;
  ASSERT_TRUE(WinHttpQueryDataAvailable(x.request, &available)) << GetLastError();
  EXPECT_EQ(available, 1u);
  char byte = 0;
  DWORD read = 0;
  ASSERT_TRUE(WinHttpReadData(x.request, &byte, 1, &read));
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(byte, 'A');
  more = true;
  EXPECT_EQ(ReadBody(x.request).body, "B");
}

// ---------------------------------------------------------------------------------------------
// Redirects

struct RedirectCase {
  const char* name;
  int status;
  int hops;
  bool followed;
  DWORD error;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class RedirectTest : public WinHttpTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, FollowsAsWinHttpDoes) {
  const RedirectCase& c = GetParam();
  std::atomic<int> served{0};
  HttpServer server([&](httptest::Connection& conn) {
    const int n = served++;
    if (n < c.hops) {
      const std::string location = "Location: /hop" + std::to_string(n + 1) + ".xml\r\n";
      conn.send(Response(c.status, "redirect page " + std::to_string(n), location));
    } else {
      conn.send(Response(200, "final document"));
    }
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request));
  if (c.error != 0) {
    EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    return;
  }
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr)) << GetLastError();
  const BodyResult result = ReadBody(x.request);
  EXPECT_EQ(result.error, 0u);
  if (!c.followed) {
    EXPECT_EQ(result.body, "redirect page 0");
    EXPECT_EQ(server.requests().size(), 1u);
    return;
  }
  EXPECT_EQ(result.body, "final document");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.hops + 1));
  EXPECT_EQ(requests.back().requestLine, "GET /hop" + std::to_string(c.hops) + ".xml HTTP/1.1");
  // Every hop is the same request: agent and the no-cache headers included.
  EXPECT_EQ(requests.back().header("User-Agent"), "Layer Test Agent");
  EXPECT_EQ(requests.back().header("Pragma"), "no-cache");
  EXPECT_EQ(requests.back().header("Host"), "www.quenfort.com");
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, RedirectTest,
    ::testing::Values(RedirectCase{"Moved301", 301, 1, true, 0}, RedirectCase{"Found302", 302, 1, true, 0},
                      RedirectCase{"SeeOther303", 303, 1, true, 0},
                      RedirectCase{"Temporary307", 307, 1, true, 0},
                      RedirectCase{"Permanent308", 308, 1, true, 0},
                      RedirectCase{"TenHops", 302, 10, true, 0},
                      RedirectCase{"ElevenHops", 302, 11, true, ERROR_WINHTTP_REDIRECT_FAILED},
                      RedirectCase{"MultipleChoicesIsFinal", 300, 1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// WinHttpSendRequest ends once its request is out, however soon the answer comes: the redirect and
// its refusal belong to WinHttpReceiveResponse. The server answers as it accepts the connection,
// and the request waits to go out until that answer is in, so the redirect is always there by the
// time the send could look for it.
TEST_F(WinHttpTest, RedirectInBeforeTheRequestWentOutIsFollowedByTheReceive) {
  std::promise<void> answered;
  std::shared_future<void> answer = answered.get_future().share();
  HttpServer server(
      [](httptest::Connection&) {}, 0,
      [&](httptest::Connection& conn) {
        // A change of scheme is a redirect WinHTTP refuses.
        conn.send(Response(302, "moved", "Location: ftp://www.quenfort.com/product_versions.xml\r\n"));
        answered.set_value();
      });
  platform::winhttp::SetBeforeRequestHookForTesting([answer] { answer.wait(); });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request)) << GetLastError();
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_REDIRECT_FAILED);
  EXPECT_TRUE(server.waitForRequests(1));
}

// ---------------------------------------------------------------------------------------------
// Memory and the end of a transfer

struct EndlessCase {
  const char* name;
  bool chunked;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class EndlessBodyTest : public WinHttpTest, public ::testing::WithParamInterface<EndlessCase> {};

// A gigabyte announced, or a chunked body that never ends: reading a part costs no more than the
// reads, and closing the handle ends the transfer.
TEST_P(EndlessBodyTest, MemoryStaysBoundedAndCloseEndsTheTransfer) {
  const bool chunked = GetParam().chunked;
  const std::string piece(65536, 'v');
  const std::string chunk =
      httptest::Chunked(piece, piece.size()).substr(0, piece.size() + 9);  // no last chunk
  HttpServer server([&](httptest::Connection& conn) {
    const std::string head = chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     : "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n";
    if (!conn.send(head)) return;
    for (long sent = 0; chunked || sent < (1L << 30); sent += static_cast<long>(piece.size())) {
      if (!conn.send(chunked ? chunk : piece)) return;
    }
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));

  constexpr std::size_t kToRead = 64u << 20;
  std::string buffer(8192, '\0');
  std::size_t total = 0;
  httptest::PeakMemory peak;
  while (total < kToRead) {
    DWORD read = 0;
    ASSERT_TRUE(WinHttpReadData(x.request, buffer.data(), static_cast<DWORD>(buffer.size()), &read))
        << GetLastError();
    ASSERT_GT(read, 0u);
    ASSERT_EQ(buffer[0], 'v');
    total += read;
  }
  // The transport's receive buffer and what the socket holds, with room to spare; a
  // transfer that kept what the server pushed would hold a good part of the 64 MB read.
  EXPECT_LT(peak.growth(), 4u << 20) << "bytes above the start";

  ASSERT_TRUE(WinHttpCloseHandle(x.request));
  x.request = nullptr;
  EXPECT_TRUE(server.waitForClientCloses(1)) << "the server still sends";
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessBodyTest,
                         ::testing::Values(EndlessCase{"Gigabyte", false},
                                           EndlessCase{"ChunkedForEver", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the request from another thread ends a call that waits in it.
TEST_F(WinHttpTest, ClosingTheRequestEndsABlockedCall) {
  HttpServer server([](httptest::Connection& conn) {
    if (conn.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nA")) conn.waitForClientClose();
  });
  Exchange x;
  open(x, server.port());
  ASSERT_TRUE(send(x.request));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  char byte;
  DWORD read = 0;
  ASSERT_TRUE(WinHttpReadData(x.request, &byte, 1, &read));

  std::atomic<pid_t> reader{0};
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread blocked([&] {
    reader = static_cast<pid_t>(::syscall(SYS_gettid));
    DWORD available = 0;
    result = WinHttpQueryDataAvailable(x.request, &available);
    error = GetLastError();
  });
  // Close once the reader sleeps inside the call (waiting on the socket), not before it entered.
  auto sleeping = [&] {
    if (reader == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(reader.load()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
  };
  while (!sleeping()) std::this_thread::yield();
  ASSERT_TRUE(WinHttpCloseHandle(x.request));
  x.request = nullptr;
  blocked.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, ERROR_WINHTTP_OPERATION_CANCELLED);
  EXPECT_TRUE(server.waitForClientCloses(1));
}

}  // namespace
