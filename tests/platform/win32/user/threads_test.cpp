// Windows belong to the thread that made them: a message sent from another thread runs on the
// owner inside whatever loop it is in, the sender waits for it (still answering what is sent to
// it), and a window that is gone — or goes while the sender waits — answers 0 at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "headless_fixture.h"
#include "platform/win32/kernel/kernel.h"

namespace {

using uitest::HeadlessFixture;

constexpr DWORD kFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
constexpr UINT kRunModal = WM_USER + 10;
constexpr UINT kAsk = WM_USER + 11;
constexpr UINT kEndModal = WM_USER + 12;
constexpr UINT kAskBack = WM_USER + 13;

class ThreadsTest : public HeadlessFixture {};

TEST_F(ThreadsTest, SendFromAWorkerIsAnsweredInsideANestedModalLoop) {
  HWND w = createWindow(kFrame, {50, 50, 350, 250}, nullptr, 0, 0, "");
  const auto uiThread = std::this_thread::get_id();
  std::thread::id answeredOn;
  bool inModalWhenAnswered = false;
  bool modalDone = false;
  LRESULT workerGot = 0;
  std::thread worker;

  handle(w, kAsk, [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
    answeredOn = std::this_thread::get_id();
    inModalWhenAnswered = platform::user::IsInModalLoop();
    return static_cast<LRESULT>(wp) * 2;
  });
  handle(w, kEndModal, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    modalDone = true;
    return 0;
  });
  // A message handler that runs a modal loop, as DoModal or MessageBox do from a click.
  handle(w, kRunModal, [&](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    worker = std::thread([&, hwnd] {
      workerGot = SendMessageA(hwnd, kAsk, 21, 0);
      SetWindowTextA(hwnd, "Download New version");
      PostMessageA(hwnd, kEndModal, 0, 0);
    });
    platform::user::RunModalLoop([&] { return modalDone; });
    return 0;
  });

  PostMessageA(w, kRunModal, 0, 0);
  pumpUntilIdle();
  worker.join();

  EXPECT_EQ(workerGot, 42);
  EXPECT_EQ(answeredOn, uiThread);
  EXPECT_TRUE(inModalWhenAnswered);
  char text[64];
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ(text, "Download New version");
  EXPECT_FALSE(platform::user::IsInModalLoop());
}

TEST_F(ThreadsTest, SendToADestroyedWindowFailsAtOnce) {
  HWND w = createWindow(kFrame, {50, 50, 350, 250});
  ASSERT_TRUE(DestroyWindow(w));
  LRESULT result = -1;
  DWORD error = 0;
  BOOL posted = TRUE;
  BOOL textSet = TRUE;
  // The UI thread does not pump while the worker runs: a send that waited would never return.
  std::thread worker([&] {
    SetLastError(0);
    result = SendMessageA(w, WM_USER, 0, 0);
    error = GetLastError();
    posted = PostMessageA(w, WM_USER, 0, 0);
    textSet = SetWindowTextA(w, "late");
  });
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(posted);
  EXPECT_FALSE(textSet);
}

TEST_F(ThreadsTest, ASenderWaitingOnAWindowThatIsDestroyedGetsZero) {
  HWND w = createWindow(kFrame, {50, 50, 350, 250});
  handle(w, WM_USER, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 99; });
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessageA(w, WM_USER, 0, 0); });
  // Wait (without taking it) until the message sits in this thread's queue.
  while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) std::this_thread::yield();
  ASSERT_TRUE(DestroyWindow(w));
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(countOf(w, WM_USER), 0);
}

TEST_F(ThreadsTest, AWaitingSenderStillAnswersWhatIsSentToIt) {
  HWND ui = createWindow(kFrame, {50, 50, 350, 250});
  std::atomic<HWND> workerWindow{nullptr};
  std::thread::id askBackOn;
  std::thread::id workerId;
  // The UI thread, while handling the worker's message, sends one back to the worker's window.
  handle(ui, kAsk, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    return SendMessageA(workerWindow.load(), kAskBack, 0, 0) + 1;
  });
  std::atomic<LRESULT> got{0};
  std::atomic<bool> workerReady{false};
  std::thread worker([&] {
    workerId = std::this_thread::get_id();
    HWND mine = createWindow(WS_POPUP, {0, 0, 10, 10});
    handle(mine, kAskBack, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
      askBackOn = std::this_thread::get_id();
      return 6;
    });
    workerWindow = mine;
    workerReady = true;
    got = SendMessageA(ui, kAsk, 0, 0);
    DestroyWindow(mine);
  });
  while (!workerReady) std::this_thread::yield();
  MSG msg;
  while (got == 0) {
    // GetMessage answers the send and then waits; the worker's final post ends the wait.
    if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) {
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    } else {
      std::this_thread::yield();
    }
  }
  worker.join();
  EXPECT_EQ(got.load(), 7);
  EXPECT_EQ(askBackOn, workerId);
}

TEST_F(ThreadsTest, PostsFromManyThreadsAllArriveInEachThreadsOrder) {
  HWND w = createWindow(kFrame, {50, 50, 350, 250});
  std::vector<std::vector<int>> received(4);
  handle(w, WM_USER, [&](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
    received[wp].push_back(static_cast<int>(lp));
    return 0;
  });
  std::vector<std::thread> posters;
  for (WPARAM t = 0; t < 4; ++t) {
    posters.emplace_back([w, t] {
      for (LPARAM i = 0; i < 200; ++i) PostMessageA(w, WM_USER, t, i);
    });
  }
  for (auto& p : posters) p.join();
  pumpUntilIdle();
  for (const auto& fromOne : received) {
    ASSERT_EQ(fromOne.size(), 200u);
    EXPECT_TRUE(std::is_sorted(fromOne.begin(), fromOne.end()));
  }
}

}  // namespace
