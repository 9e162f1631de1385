// The real program on a private Xvfb, with no test seam: in a private network and mount namespace
// (unshare -rmn), a private /etc/hosts puts www.quenfort.com on 127.0.0.1, where a local server on
// port 80 answers for the maker's web site. Version 3.1 shows the download notice in the banner,
// and a click on it opens the product page (a stand-in xdg-open records it). Version 3.0, no
// server and a server that never answers show nothing, and in every case the dialog closes at
// once, ending the program with status 0 and no sanitizer report.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/gdi/surface.h"
#include "x_errors.h"
#include "x_observer.h"
#include "x_server_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr char kTitle[] = "Corvane Blocker - www.quenfort.com";
constexpr char kProductPage[] = "http://www.quenfort.com/corvane-blocker-tool.php";

// Inside the namespaces, once private_etc.sh has put the test's hosts file and nsswitch.conf in
// place: the server (unless there is none) ready before the program starts, and the program's own
// exit status.
constexpr char kScript[] =
    "dir=$1 mode=$2 program=$3 server=$4\n"
    "if [ \"$mode\" != none ]; then\n"
    "  \"$server\" \"$mode\" \"$dir/ready\" \"$dir/requests\" &\n"
    "  serverPid=$!\n"
    "  read line < \"$dir/ready\"\n"
    "fi\n"
    "\"$program\" 2> \"$dir/stderr\"\n"
    "status=$?\n"
    "[ -n \"$serverPid\" ] && kill $serverPid\n"
    "exit $status\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SamePixels(const platform::gdi::Surface& a, const platform::gdi::Surface& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The lower half of the window (status area, button, links) is the same with and without a notice:
// once it matches, the window has been painted.
bool LowerHalfSame(const platform::gdi::Surface& a, const platform::gdi::Surface& b) {
  if (a.width != b.width || a.height != b.height) return false;
  const std::size_t from = static_cast<std::size_t>(a.height / 2) * static_cast<std::size_t>(a.width);
  return std::equal(a.pixels.begin() + static_cast<std::ptrdiff_t>(from), a.pixels.end(),
                    b.pixels.begin() + static_cast<std::ptrdiff_t>(from));
}

// A window not painted yet is one colour.
bool Painted(const platform::gdi::Surface& s) {
  return !s.pixels.empty() &&
         std::any_of(s.pixels.begin(), s.pixels.end(), [&](std::uint32_t p) { return p != s.pixels[0]; });
}

// The bounding box of the pixels that differ; empty (right <= left) when none do.
RECT Difference(const platform::gdi::Surface& a, const platform::gdi::Surface& b) {
  RECT box{a.width, a.height, 0, 0};
  for (int y = 0; y < std::min(a.height, b.height); ++y) {
    for (int x = 0; x < std::min(a.width, b.width); ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("unshare -rmn true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "unshare -rmn (user, mount and network namespaces) is not permitted here";
    }
    ASSERT_FALSE(m_display.display().empty()) << "Xvfb did not start";
    e2e::IgnoreXErrors();
    m_observer = std::make_unique<e2e::XObserver>(m_display.display());
    ASSERT_TRUE(m_observer->connected());
    const std::string& dir = m_dir.path();
    std::ofstream(dir + "/hosts") << "127.0.0.1\tlocalhost\n127.0.0.1\twww.quenfort.com\n";
    std::ofstream(dir + "/nsswitch.conf") << "hosts: files\n";
    std::ofstream(dir + "/run.sh") << kScript;
    ASSERT_FALSE(m_dir.copyExecutable(CB_PRIVATE_ETC).empty());
    ASSERT_EQ(::mkdir((dir + "/etc").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
    std::ofstream(dir + "/bin/xdg-open") << "#!/bin/sh\necho \"$@\" >> " << dir << "/opened\n";
    ::chmod((dir + "/bin/xdg-open").c_str(), 0755);
  }

  // Starts the program with the server in `mode` (a version, "silent", or "none") and waits for
  // its window.
  void start(const std::string& mode) {
    const std::string& dir = m_dir.path();
    ::unlink((dir + "/ready").c_str());
    ::unlink((dir + "/requests").c_str());
    ASSERT_EQ(::mkfifo((dir + "/ready").c_str(), 0600), 0);
    e2e::Xdotool(m_display.display(), {"mousemove", "0", "0"});
    const char* path = std::getenv("PATH");
    m_program = std::make_unique<e2e::BackgroundProcess>(
        std::vector<std::string>{"unshare", "-rmn", "sh", dir + "/private_etc.sh", dir, "rw", "sh",
                                 dir + "/run.sh", dir, mode, PROGRAM, NOTICE_SERVER},
        std::map<std::string, std::optional<std::string>>{
            {"DISPLAY", m_display.display()},
            {"PATH", dir + "/bin:" + (path ? path : "/usr/bin:/bin")},
            {"PKEXEC_UID", std::nullopt},
            {"SUDO_UID", std::nullopt},
            {"http_proxy", std::nullopt},
            {"HTTP_PROXY", std::nullopt},
            {"all_proxy", std::nullopt},
            {"ALL_PROXY", std::nullopt}});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((m_window = m_observer->findWindow(kTitle)) == 0 || !m_observer->viewable(m_window)) {
      ASSERT_TRUE(m_program->running()) << "the program ended: " << ReadFile(dir + "/stderr");
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no window";
      std::this_thread::sleep_for(20ms);
    }
  }

  // What the window shows once it has been painted and no longer changes.
  platform::gdi::Surface settled(std::chrono::milliseconds quiet = 300ms) {
    platform::gdi::Surface last;
    m_observer->capture(m_window, last);
    auto stableSince = std::chrono::steady_clock::now();
    const auto deadline = stableSince + 10s;
    while ((!Painted(last) || std::chrono::steady_clock::now() - stableSince < quiet) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(25ms);
      platform::gdi::Surface now;
      m_observer->capture(m_window, now);
      if (!SamePixels(now, last)) {
        last = std::move(now);
        stableSince = std::chrono::steady_clock::now();
      }
    }
    return last;
  }

  // The window once its painted lower half matches `plain`'s, or as it is after a while.
  platform::gdi::Surface paintedLike(const platform::gdi::Surface& plain) {
    platform::gdi::Surface shown;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
      shown = settled(100ms);
    } while (!LowerHalfSame(shown, plain) && std::chrono::steady_clock::now() < deadline);
    return shown;
  }

  bool waitForRequest() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (ReadFile(m_dir.path() + "/requests").find("\n\n") == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !m_program->running()) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Closes the dialog as a window manager's close button does; the program must end at once (well
  // before the worker's 30-second receive time-out), with status 0 and nothing from the
  // sanitizers. (A key sent to a window that goes away can leave the key down in the server, which
  // would then repeat into the next program.)
  void closeAndExpectCleanEnd() {
    m_observer->requestClose(m_window);
    m_observer->sync();
    const std::optional<int> status = m_program->wait(10s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
    const std::string err = ReadFile(m_dir.path() + "/stderr");
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
    // The server drops the window of a program that ended when it notices the end.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (m_observer->findWindow(kTitle) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
  }

  // The window as it looks with no notice: the program whose server never answers.
  platform::gdi::Surface withoutNotice() {
    start("silent");
    EXPECT_TRUE(waitForRequest());
    platform::gdi::Surface plain = settled();
    closeAndExpectCleanEnd();
    return plain;
  }

  e2e::XvfbServer m_display{1024, 768};
  e2e::SharedTempDir m_dir;
  std::unique_ptr<e2e::XObserver> m_observer;
  std::unique_ptr<e2e::BackgroundProcess> m_program;
  unsigned long m_window = 0;
};

TEST_F(NoticeTest, NewVersionShowsTheNoticeAndItsClickOpensTheProductPage) {
  const platform::gdi::Surface plain = withoutNotice();
  ASSERT_TRUE(Painted(plain));

  start("3.1");
  ASSERT_TRUE(waitForRequest()) << ReadFile(m_dir.path() + "/stderr");
  platform::gdi::Surface shown;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  do {
    shown = paintedLike(plain);
  } while (SamePixels(shown, plain) && std::chrono::steady_clock::now() < deadline);
  const std::string picture = std::string(SCREENSHOT_DIR) + "/notice_3_1.png";
  platform::gdi::WritePng(shown, picture.c_str());
  const RECT notice = Difference(plain, shown);
  ASSERT_LT(notice.left, notice.right) << "no notice appeared; see " << picture;
  // One line of text in the banner's lower band, left of the middle.
  EXPECT_LT(notice.bottom - notice.top, 20) << "see " << picture;
  EXPECT_LT(notice.left, plain.width / 2);
  EXPECT_LT(notice.bottom, plain.height / 2);

  // The request the program made, as the server saw it.
  const std::string requests = ReadFile(m_dir.path() + "/requests");
  EXPECT_NE(requests.find("GET /product_versions.xml HTTP/1.1\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Host: www.quenfort.com\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("User-Agent: Software Verion Checker\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Pragma: no-cache\n"), std::string::npos) << requests;

  const auto [x, y] = m_observer->position(m_window);
  const int clickX = x + (notice.left + notice.right) / 2;
  const int clickY = y + (notice.top + notice.bottom) / 2;
  e2e::Xdotool(m_display.display(), {"mousemove", std::to_string(clickX), std::to_string(clickY)});
  e2e::Xdotool(m_display.display(), {"click", "1"});
  const auto opened = m_dir.path() + "/opened";
  const auto clickDeadline = std::chrono::steady_clock::now() + 10s;
  while (ReadFile(opened).empty() && std::chrono::steady_clock::now() < clickDeadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(ReadFile(opened), std::string(kProductPage) + "\n");
  e2e::Xdotool(m_display.display(), {"mousemove", "0", "0"});
  closeAndExpectCleanEnd();
}

struct QuietCase {
  const char* name;
  const char* mode;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class QuietTest : public NoticeTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietTest, NoNoticeAndTheDialogStillClosesAtOnce) {
  const platform::gdi::Surface plain = withoutNotice();
  const std::string mode = GetParam().mode;
  start(mode);
  if (mode != "none") {
    ASSERT_TRUE(waitForRequest());
  }
  ASSERT_TRUE(Painted(plain));
  ASSERT_TRUE(LowerHalfSame(paintedLike(plain), plain)) << "the window does not look as it did";
  // Long enough for a notice to have come: the 3.1 case shows it within moments of the answer.
  std::this_thread::sleep_for(500ms);
  const platform::gdi::Surface shown = settled();
  const RECT difference = Difference(plain, shown);
  EXPECT_GE(difference.left, difference.right)
      << "something changed at " << difference.left << "," << difference.top;
  closeAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Servers, QuietTest,
                         ::testing::Values(QuietCase{"SameVersion", "3.0"}, QuietCase{"NoServer", "none"},
                                           QuietCase{"ServerNeverAnswers", "silent"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
