// The version download and the update check against a real HTTP server on 127.0.0.1, which the
// layer's test seam puts behind the maker's host name: every case of the version document, the
// download's limits and failures, and the request as a proxy named in http_proxy receives it.
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "http_test_server.h"
#include "platform/win32/winhttp/winhttp_testing.h"
#include "update/UpdateCheck.h"

namespace {

using httptest::HttpServer;
using httptest::Response;

// Largest body the download keeps. The array has to be at least one byte longer, since a body of
// exactly 200000 bytes still gets its zero at index 200000.
constexpr std::size_t kLimit = 200000;

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever a case leaves untouched must still hold this afterwards.
    std::memset(g_VersionData, 'x', sizeof g_VersionData);
  }
  // Both overrides outlive the test object, so they are withdrawn after every test, including one
  // that an ASSERT ended early.
  void TearDown() override {
    platform::winhttp::SetHostAddressForTesting(nullptr, nullptr, 0);
    platform::winhttp::SetDefaultTimeoutsForTesting(nullptr);
  }

  static void pointAt(unsigned short port) {
    platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1", port);
  }

  static DWORD download() {
    DWORD received = 0;
    GetVersionDataFromServer(&received);
    return received;
  }

  static bool untouched() {
    // Looks at the whole array, so even a lone terminating zero at the front counts as a change.
    for (char c : g_VersionData) {
      if (c != 'x') return false;
    }
    return true;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it surrounds the proxy
  // variables that some tests set and do not unset themselves.
  httptest::NoProxyVariables m_noProxy;
};

// ---------------------------------------------------------------------------------------------
// The version document

struct DocumentCase {
  const char* name;
  int status;
  // A std::string because a body may hold a zero byte. ZeroByteBeforeKey therefore passes its
  // length, 5 + 14 + 9 + 3 + 10 = 41; without it the text would end after "head".
  std::string document;
  BOOL newer;
  const char* version;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class CheckTest : public UpdateTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(CheckTest, FindsTheLatestVersion) {
  const DocumentCase& c = GetParam();
  HttpServer server([&](httptest::Connection& conn) { conn.send(Response(c.status, c.document)); });
  pointAt(server.port());
  char latest[256];
  // The filling shows whether an expected empty result was really written, and the zero at the end
  // keeps EXPECT_STREQ inside the array if nothing was.
  std::memset(latest, '?', sizeof latest);
  latest[255] = '\0';
  EXPECT_EQ(CheckForUpdates(latest), c.newer);
  EXPECT_STREQ(latest, c.version);
  EXPECT_EQ(server.requests().size(), 1u);
}

// The wanted entry stands between two others, so taking the first version in the document would
// give 7.2 and taking the last 1.0 instead of 3.1.
const std::string kRealistic =
    "<?xml version=\"1.0\"?>\r\n<products>\r\n"
    "  <product><name>PhotoTrim</name><version>7.2</version></product>\r\n"
    "  <product><name>CorvaneBlocker</name><version>3.1</version></product>\r\n"
    "  <product><name>DiskTidy</name><version>1.0</version></product>\r\n"
    "</products>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Documents, CheckTest,
    ::testing::Values(
        DocumentCase{"Found", 200, kRealistic, TRUE, "3.1"},
        DocumentCase{"SameVersion", 200, "CorvaneBlocker<version>3.0</version>", FALSE, ""},
        DocumentCase{"OlderCounts", 200, "CorvaneBlocker<version>2.9</version>", TRUE, "2.9"},
        DocumentCase{"LettersWithoutCase", 200, "CorvaneBlocker<version>3.0B</version>", TRUE, "3.0B"},
        DocumentCase{"Empty", 200, "CorvaneBlocker<version></version>", TRUE, ""},
        DocumentCase{"SpacesBelongToIt", 200, "CorvaneBlocker<version> 3.0 </version>", TRUE, " 3.0 "},
        DocumentCase{"EightCharacters", 200, "CorvaneBlocker<version>3.0.0.10</version>", TRUE, "3.0.0.10"},
        DocumentCase{"NineCharacters", 200, "CorvaneBlocker<version>3.0.0.100</version>", FALSE, ""},
        DocumentCase{"AnyTagBeginningVe", 200, "CorvaneBlocker<version>3.2</vendor>", TRUE, "3.2"},
        DocumentCase{"LowerCaseKey", 200, "corvaneblocker<version>3.1</version>", FALSE, ""},
        DocumentCase{"VersionBeforeKey", 200, "<version>3.5</version>CorvaneBlocker<version>3.0</version>", FALSE, ""},
        DocumentCase{"FirstVersionAfterKey", 200,
                     "<version>3.0</version><p>CorvaneBlocker</p><version>3.2</version><version>3.3</version>", TRUE,
                     "3.2"},
        DocumentCase{"ZeroByteBeforeKey", 200, std::string("head\0CorvaneBlocker<version>3.1</version>", 41), FALSE,
                     ""},
        DocumentCase{"NoVersionAfterKey", 200, "<version>3.1</version>CorvaneBlocker", FALSE, ""},
        DocumentCase{"NoClosingTag", 200, "CorvaneBlocker<version>3.1", FALSE, ""},
        DocumentCase{"ClosingTagTooFar", 200, "CorvaneBlocker<version>3.1         </version>", FALSE, ""},
        DocumentCase{"ErrorPage", 404, "<html><body><h1>404 Not Found</h1></body></html>", FALSE, ""},
        DocumentCase{"ErrorStatusWithTheDocument", 500, "CorvaneBlocker<version>3.4</version>", TRUE, "3.4"},
        DocumentCase{"EmptyBody", 200, "", FALSE, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, NoServerMeansNoNewVersion) {
  pointAt(httptest::UnusedPort());
  char latest[256] = "stale";
  EXPECT_FALSE(CheckForUpdates(latest));
  EXPECT_STREQ(latest, "");
}

// ---------------------------------------------------------------------------------------------
// The download

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  // Since 7 and 26 share no factor, each row of 26 bytes uses every letter once, and each row is
  // the one before it shifted by a letter: index 0 gives a, 1 gives h, 26 gives b. The text
  // repeats only after 676 bytes, so a lost or swapped piece hardly goes unnoticed.
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

struct DownloadCase {
  const char* name;
  std::string response;
  std::string expected;  // what g_VersionData holds, zero-terminated after it
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class DownloadTest : public UpdateTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, KeepsTheBodyAndItsSize) {
  const DownloadCase& c = GetParam();
  HttpServer server([&](httptest::Connection& conn) { conn.send(c.response); });
  pointAt(server.port());
  const DWORD received = download();
  EXPECT_EQ(received, c.expected.size());
  EXPECT_EQ(std::string(g_VersionData, received), c.expected);
  // An empty body gets this zero as well, which sets it apart from a failed download, where the
  // buffer stays as it was.
  EXPECT_EQ(g_VersionData[received], '\0');
}

// ClosedMidBody promises 5000 bytes and sends 3000; what arrived is kept and counted. Chunked has
// no Content-Length, so its size is known only from the transfer itself.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DownloadTest,
    ::testing::Values(
        DownloadCase{"EmptyBody", Response(200, ""), ""},
        DownloadCase{"ErrorPageWithBody", Response(404, "<h1>Gone</h1>"), "<h1>Gone</h1>"},
        DownloadCase{"Exactly200000", Response(200, Pattern(kLimit)), Pattern(kLimit)},
        DownloadCase{"Chunked",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + httptest::Chunked(Pattern(50000), 999),
                     Pattern(50000)},
        DownloadCase{"ClosedMidBody", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + Pattern(3000),
                     Pattern(3000)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, RedirectIsFollowedWithTheSameRequest) {
  HttpServer server([](httptest::Connection& conn) {
    // The first request lacks this path and is redirected to the same host name, which pointAt
    // leads back to this server.
    if (conn.request().requestLine.find("/v2/") == std::string::npos) {
      conn.send(Response(302, "moved", "Location: http://www.quenfort.com/v2/product_versions.xml\r\n"));
    } else {
      conn.send(Response(200, "CorvaneBlocker<version>3.1</version>"));
    }
  });
  pointAt(server.port());
  // Only the final body counts: 14 + 9 + 3 + 10 = 36 characters, without the 5 of the redirect's
  // own text.
  EXPECT_EQ(download(), 36u);
  EXPECT_STREQ(g_VersionData, "CorvaneBlocker<version>3.1</version>");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].requestLine, "GET /v2/product_versions.xml HTTP/1.1");
  EXPECT_EQ(requests[1].header("User-Agent"), "Software Verion Checker");
  EXPECT_EQ(requests[1].header("Pragma"), "no-cache");
}

// More than the buffer holds: only whole pieces that fit are kept, in order, zero-terminated.
TEST_F(UpdateTest, LongerBodyKeepsThePiecesThatFit) {
  const std::string body = Pattern(kLimit + 50000);
  HttpServer server([&](httptest::Connection& conn) { conn.send(Response(200, body)); });
  pointAt(server.port());
  // The count depends on how the body happens to be cut into pieces, so only its bounds are fixed.
  // The prefix comparison below fails if a piece that was too long is skipped and a shorter later
  // one is still stored.
  const DWORD received = download();
  EXPECT_GT(received, 0u);
  EXPECT_LE(received, kLimit);
  EXPECT_EQ(std::string(g_VersionData, received), body.substr(0, received));
  EXPECT_EQ(g_VersionData[received], '\0');
}

TEST_F(UpdateTest, NoServerLeavesTheBufferAlone) {
  pointAt(httptest::UnusedPort());
  EXPECT_EQ(download(), 0u);
  EXPECT_TRUE(untouched());
}

TEST_F(UpdateTest, ServerThatNeverAnswersLeavesTheBufferAlone) {
  platform::winhttp::Timeouts timeouts;
  timeouts.receiveMs = 300;
  platform::winhttp::SetDefaultTimeoutsForTesting(&timeouts);
  HttpServer server([](httptest::Connection& conn) { conn.waitForClientClose(); });
  pointAt(server.port());
  EXPECT_EQ(download(), 0u);
  EXPECT_TRUE(untouched());
  // The request did arrive, and once: it was the answer that ran out of time, and the download did
  // not ask again.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(server.waitForClientCloses(1)) << "the download gave up and closed its connection";
}

// A gigabyte: the download keeps what fits, ends the transfer, and holds little memory meanwhile.
TEST_F(UpdateTest, HugeBodyCostsLittleMemory) {
  const std::string piece(65536, 'g');
  HttpServer server([&](httptest::Connection& conn) {
    if (!conn.send("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n")) return;
    // 16384 pieces of 65536 bytes make up the promised 1073741824. A failed send ends the loop
    // early, which is the expected way out once the client has closed.
    for (long sent = 0; sent < (1L << 30); sent += static_cast<long>(piece.size())) {
      if (!conn.send(piece)) return;
    }
  });
  pointAt(server.port());
  // Measuring starts after the server and the piece exist, and the growth is read before the
  // comparisons below build their own strings, so neither counts.
  httptest::PeakMemory peak;
  const DWORD received = download();
  const std::size_t growth = peak.growth();
  EXPECT_GT(received, kLimit / 2);
  EXPECT_LE(received, kLimit);
  EXPECT_EQ(std::string(g_VersionData, received), std::string(received, 'g'));
  // The transfer's buffers; the body stays with the server and the socket.
  EXPECT_LT(growth, 1u << 20) << "bytes above the start";
  EXPECT_TRUE(server.waitForClientCloses(1)) << "the server still sends";
}

// ---------------------------------------------------------------------------------------------
// Through a proxy

struct ProxyCase {
  const char* name;
  const char* variable;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyTest : public UpdateTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyTest, RequestGoesThroughTheProxyInTheEnvironment) {
  // No pointAt here: the host name is not led to a local server, so this answer can only be
  // reached through the proxy variable.
  HttpServer proxy([](httptest::Connection& conn) {
    conn.send(Response(200, "CorvaneBlocker<version>3.1</version>"));
  });
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  ::setenv(GetParam().variable, address.c_str(), 1);
  char latest[256];
  EXPECT_TRUE(CheckForUpdates(latest));
  EXPECT_STREQ(latest, "3.1");
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET http://www.quenfort.com/product_versions.xml HTTP/1.1");
  EXPECT_EQ(requests[0].header("Host"), "www.quenfort.com");
  EXPECT_EQ(requests[0].header("User-Agent"), "Software Verion Checker");
  EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
}

INSTANTIATE_TEST_SUITE_P(Variables, ProxyTest,
                         ::testing::Values(ProxyCase{"LowerCase", "http_proxy"}, ProxyCase{"UpperCase", "HTTP_PROXY"},
                                           ProxyCase{"AllProtocols", "all_proxy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, NoProxyNamesTheHostToReachDirectly) {
  HttpServer proxy([](httptest::Connection& conn) { conn.send(Response(200, "from the proxy")); });
  HttpServer direct([](httptest::Connection& conn) { conn.send(Response(200, "from the server")); });
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  ::setenv("http_proxy", address.c_str(), 1);
  ::setenv("no_proxy", "localhost,.quenfort.com", 1);
  pointAt(direct.port());
  EXPECT_EQ(download(), 15u);
  EXPECT_STREQ(g_VersionData, "from the server");
  EXPECT_TRUE(proxy.requests().empty());
  ASSERT_EQ(direct.requests().size(), 1u);
  EXPECT_EQ(direct.requests()[0].requestLine, "GET /product_versions.xml HTTP/1.1");
}

}  // namespace
