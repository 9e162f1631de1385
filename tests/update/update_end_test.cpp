// How a program ends when its dialog closes while the update worker is still busy: before its
// request, with the server silent, in the middle of a slow body, and right at the end of the
// download, each with varied timing. The process must end at once, with status 0 and no report
// from the sanitizers, without waiting for the worker's time-outs (the guard below is shorter).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http_test_server.h"
#include "x_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using httptest::HttpServer;
using httptest::Response;

const std::string kDocument = "<products><product><name>CorvaneBlocker</name><version>3.1</version></product></products>";

// Shorter than the worker's receive time-out (30 s): a process that waited for its worker fails.
constexpr auto kGuard = 20s;

bool HasSanitizerReport(const std::string& err) {
  for (const char* mark : {"Sanitizer", "runtime error", "WARNING: ThreadSanitizer"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

enum class Moment { BeforeTheRequest, ServerSilent, MidBody, AtTheEnd };

struct EndCase {
  const char* name;
  Moment moment;
  std::vector<int> offsets;  // per round: bytes sent before the close, or microseconds around it
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProcessEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_display.display().empty()) << "Xvfb did not start";
    m_fifo = m_dir.path() + "/close";
    ASSERT_EQ(::mkfifo(m_fifo.c_str(), 0600), 0);
  }

  // Tells the program to close its dialog: one byte through the FIFO it listens on.
  bool closeDialog(httptest::Connection& conn) {
    for (;;) {
      const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        const bool written = ::write(fd, "x", 1) == 1;
        ::close(fd);
        return written;
      }
      if (!conn.pause(1)) return false;  // the program has not opened it yet
    }
  }

  e2e::ProcessResult run(unsigned short port, bool closeAtOnce) {
    std::map<std::string, std::optional<std::string>> env = {
        {"DISPLAY", m_display.display()},
        {"UPDATE_TEST_PORT", std::to_string(port)},
        {"UPDATE_TEST_CLOSE_FIFO", closeAtOnce ? std::optional<std::string>() : m_fifo},
        {"UPDATE_TEST_CLOSE_AT_ONCE", closeAtOnce ? std::optional<std::string>("1") : std::nullopt},
        {"http_proxy", std::nullopt},
        {"HTTP_PROXY", std::nullopt},
        {"all_proxy", std::nullopt},
        {"ALL_PROXY", std::nullopt}};
    return e2e::RunProcess({END_APP}, env, std::chrono::duration_cast<std::chrono::milliseconds>(kGuard));
  }

  e2e::XvfbServer m_display;
  e2e::SharedTempDir m_dir;
  std::string m_fifo;
};

TEST_P(ProcessEndTest, EndsAtOnceWithStatusZeroAndNoReport) {
  const EndCase& c = GetParam();
  for (std::size_t round = 0; round < c.offsets.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int offset = c.offsets[round];
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kDocument.size()) + "\r\n\r\n";
    HttpServer server([&](httptest::Connection& conn) {
      switch (c.moment) {
        case Moment::BeforeTheRequest:
          conn.send(head + kDocument);
          break;
        case Moment::ServerSilent:
          if (closeDialog(conn)) conn.waitForClientClose();
          break;
        case Moment::MidBody: {
          // A body longer than the version file: its first bytes at once, the close, then a byte every
          // 20 ms for as long as the connection lasts.
          const std::string body = kDocument + std::string(100000, ' ');
          const std::string longHead = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
          if (!conn.send(longHead + body.substr(0, static_cast<std::size_t>(offset))) || !closeDialog(conn)) break;
          for (std::size_t at = static_cast<std::size_t>(offset); at < body.size(); ++at) {
            if (!conn.pause(20) || !conn.send(body.substr(at, 1))) break;
          }
          break;
        }
        case Moment::AtTheEnd:
          if (offset < 0) {
            closeDialog(conn);
            std::this_thread::sleep_for(std::chrono::microseconds(-offset));
            conn.send(head + kDocument);
          } else {
            conn.send(head + kDocument);
            std::this_thread::sleep_for(std::chrono::microseconds(offset));
            closeDialog(conn);
          }
          break;
      }
    });
    const e2e::ProcessResult result = run(server.port(), c.moment == Moment::BeforeTheRequest);
    EXPECT_FALSE(result.timedOut) << "the process waited for its worker";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(HasSanitizerReport(result.err)) << result.err;
    if (c.moment == Moment::ServerSilent || c.moment == Moment::MidBody) {
      // The connection ended with the process, the server still holding the rest.
      EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProcessEndTest,
    ::testing::Values(EndCase{"BeforeTheRequest", Moment::BeforeTheRequest, {0, 0, 0, 0}},
                      EndCase{"ServerSilent", Moment::ServerSilent, {0, 0, 0}},
                      EndCase{"MidBody", Moment::MidBody, {0, 1, 30, 60}},
                      EndCase{"AtTheEnd", Moment::AtTheEnd, {-2000, -300, -50, 0, 50, 300, 2000, 10000}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
