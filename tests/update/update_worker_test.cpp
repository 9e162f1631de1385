// The update worker beside a running dialog, in one process on the headless display: the notice
// arrives while the dialog runs; a dialog closed before, during or right at the end of the
// download gets nothing, and the worker never touches it (the dialog object is deleted at once, so
// the sanitizers see any use of it). The closing rounds vary their timing.
#include <atomic>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "headless_fixture.h"
#include "http_test_server.h"
#include "update_test_dialog.h"
#include "platform/win32/winhttp/winhttp_testing.h"
#include "update/UpdateCheck.h"

namespace {

using httptest::HttpServer;
using httptest::Response;

const std::string kNotice = "New Version 3.1 is Available, Download Now";

std::string Document(const std::string& version) {
  return "<?xml version=\"1.0\"?>\n<products>\n  <product><name>CorvaneBlocker</name><version>" + version +
         "</version></product>\n</products>\n";
}

void CloseOpenDialog() {
  if (HWND open = UpdateTestDialog::s_hWndOpen) ::PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
}

// Ends a dialog that a failing test would leave open for ever.
class Watchdog {
 public:
  Watchdog()
      : m_thread([this] {
          std::unique_lock lock(m_mutex);
          if (!m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; })) CloseOpenDialog();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_done = false;
  std::thread m_thread;
};

class UpdateWorkerTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    std::memset(g_VersionData, 0, sizeof g_VersionData);
  }
  void TearDown() override {
    platform::winhttp::SetHostAddressForTesting(nullptr, nullptr, 0);
    HeadlessFixture::TearDown();
  }

  // Runs the dialog until it closes, deletes it, then lets the worker finish and joins it; the
  // notice texts the label received. `dialogGone` is set once the dialog object no longer exists.
  std::vector<std::string> runDialog(bool closeAtOnce, bool closeOnNotice, std::atomic<bool>& dialogGone) {
    Watchdog watchdog;
    auto dialog = std::make_unique<UpdateTestDialog>(UpdateTestDialog::Start::Joinable);
    dialog->m_bCloseAtOnce = closeAtOnce;
    dialog->m_notice.m_bCloseParentOnText = closeOnNotice;
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    const std::vector<std::string> texts = dialog->m_notice.m_texts;
    std::unique_ptr<CWinThread> worker(dialog->m_pWorker);
    dialog.reset();
    dialogGone = true;
    // A notice sent while the dialog went away waits for this thread to look at its messages,
    // as on Windows; it finds the label gone and is answered with 0.
    while (!UpdateTestDialog::s_bWorkerDone) {
      pumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.reset();
    return texts;
  }

  httptest::NoProxyVariables m_noProxy;
};

TEST_F(UpdateWorkerTest, NoticeArrivesWhileTheDialogRuns) {
  HttpServer server([](httptest::Connection& conn) { conn.send(Response(200, Document("3.1"))); });
  platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1", server.port());
  std::atomic<bool> gone{false};
  EXPECT_EQ(runDialog(false, true, gone), std::vector<std::string>{kNotice});
  EXPECT_EQ(server.requests().size(), 1u);
}

enum class Moment { BeforeTheRequest, DuringTheBody, AtTheEnd };

struct ClosingCase {
  const char* name;
  Moment moment;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ClosingTest : public UpdateWorkerTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingTest, ClosedDialogGetsNothingAndIsNotTouched) {
  const Moment moment = GetParam().moment;
  // Microseconds between the last byte and the close; negative: the close comes first.
  const std::vector<int> offsets = {-3000, -1000, -300, -100, -30, 0, 30, 100, 300, 1000, 3000, 10000};
  const std::string document = Document("3.1");
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(document.size()) + "\r\n\r\n";
  for (std::size_t round = 0; round < offsets.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int offset = offsets[round];
    std::atomic<bool> gone{false};
    auto waitUntilGone = [&](httptest::Connection& conn) {
      while (!gone) {
        if (!conn.pause(1)) return false;
      }
      return true;
    };
    HttpServer server([&](httptest::Connection& conn) {
      switch (moment) {
        case Moment::BeforeTheRequest:
          if (waitUntilGone(conn)) conn.send(head + document);
          break;
        case Moment::DuringTheBody:
          // Half the version file, then the close, then the rest once the dialog is gone.
          conn.send(head + document.substr(0, document.size() / 2));
          std::this_thread::sleep_for(std::chrono::microseconds(std::max(offset, 0)));
          CloseOpenDialog();
          if (waitUntilGone(conn)) conn.send(document.substr(document.size() / 2));
          break;
        case Moment::AtTheEnd:
          if (offset < 0) {
            CloseOpenDialog();
            std::this_thread::sleep_for(std::chrono::microseconds(-offset));
            conn.send(head + document);
          } else {
            conn.send(head + document);
            std::this_thread::sleep_for(std::chrono::microseconds(offset));
            CloseOpenDialog();
          }
          break;
      }
    });
    platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1", server.port());

    const std::vector<std::string> texts = runDialog(moment == Moment::BeforeTheRequest, false, gone);
    // The worker did find the new version: what it did not do was show it.
    EXPECT_NE(std::strstr(g_VersionData, "<version>3.1</version>"), nullptr);
    if (moment == Moment::AtTheEnd) {
      // Shown while the dialog still ran, or not at all.
      EXPECT_TRUE(texts.empty() || texts == std::vector<std::string>{kNotice});
    } else {
      EXPECT_TRUE(texts.empty()) << texts.front();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingTest,
                         ::testing::Values(ClosingCase{"BeforeTheRequest", Moment::BeforeTheRequest},
                                           ClosingCase{"DuringTheBody", Moment::DuringTheBody},
                                           ClosingCase{"AtTheEnd", Moment::AtTheEnd}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
