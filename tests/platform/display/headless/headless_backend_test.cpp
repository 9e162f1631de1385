// The headless display on its own: where injected input goes, the virtual clock, and waking.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/display/headless/HeadlessBackend.h"

namespace {

using namespace platform::display;
using headless::HeadlessBackend;

std::vector<Event> drain(HeadlessBackend& b) {
  std::vector<Event> out;
  Event e;
  while (b.nextEvent(e)) out.push_back(e);
  return out;
}

TEST(HeadlessBackend, PointerEventsGoToTheTopmostSurfaceOrTheOneHoldingTheButton) {
  HeadlessBackend b;
  const SurfaceId lower = b.createSurface(SurfaceKind::Normal, {0, 0, 200, 200});
  const SurfaceId upper = b.createSurface(SurfaceKind::Normal, {100, 100, 300, 300});
  b.show(lower, true);
  b.show(upper, true);
  EXPECT_EQ(b.surfaceAt({150, 150}), upper);
  b.raise(lower);
  EXPECT_EQ(b.surfaceAt({150, 150}), lower);
  EXPECT_EQ(b.surfaceAt({250, 250}), upper);

  // A press on `lower` keeps the pointer's events there until the release, as X does.
  b.pressButton({50, 50});
  b.moveMouse({250, 250});
  b.releaseButton({250, 250});
  b.moveMouse({260, 260});
  const auto events = drain(b);
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0].kind, EventKind::MouseMove);
  EXPECT_EQ(events[1].kind, EventKind::ButtonDown);
  EXPECT_EQ(events[1].surface, lower);
  EXPECT_EQ(events[2].surface, lower);  // the move while held
  EXPECT_EQ(events[2].modifiers & ModLeftButton, static_cast<std::uint32_t>(ModLeftButton));
  EXPECT_EQ(events[3].kind, EventKind::ButtonUp);
  EXPECT_EQ(events[3].surface, lower);
  EXPECT_EQ(events.back().surface, upper);

  // Off every surface: the one the pointer was over hears that it left.
  b.moveMouse({500, 500});
  const auto left = drain(b);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].kind, EventKind::PointerLeft);
  EXPECT_EQ(left[0].surface, upper);
}

TEST(HeadlessBackend, KeysGoToTheFocusedSurfaceWithTheirModifiers) {
  HeadlessBackend b;
  const SurfaceId s = b.createSurface(SurfaceKind::Normal, {0, 0, 100, 100});
  b.keyDown(keys::Space);
  EXPECT_TRUE(drain(b).empty());  // nothing has the focus
  b.focus(s);
  b.keyDown(keys::Shift);
  b.keyDown('A', 'A');
  const auto events = drain(b);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].surface, s);
  EXPECT_EQ(events[1].key, 'A');
  EXPECT_EQ(events[1].character, static_cast<std::uint32_t>('A'));
  EXPECT_EQ(events[1].modifiers & ModShift, static_cast<std::uint32_t>(ModShift));
}

TEST(HeadlessBackend, WaitingEndsAtTheVirtualDeadlineOrOnAWake) {
  HeadlessBackend b;
  const std::uint64_t start = b.nowMs();
  // The clock only moves when told to, so a time limit ends when another thread advances it.
  std::atomic<bool> waited{false};
  std::thread clock([&] {
    while (!waited) {
      b.advanceTime(10);
      std::this_thread::yield();
    }
  });
  b.waitForEvents(30);
  waited = true;
  clock.join();
  EXPECT_GE(b.nowMs(), start + 30);

  std::thread waker([&] { b.wake(); });
  b.waitForEvents(-1);
  waker.join();

  b.wake();  // a wake before the wait is not lost
  b.waitForEvents(-1);
}

TEST(HeadlessBackend, PresentedPixelsAreWhatTheScreenShows) {
  HeadlessBackend b;
  const SurfaceId s = b.createSurface(SurfaceKind::Popup, {0, 0, 4, 3});
  platform::gdi::Surface frame(4, 3, 0xFF0000FFu);
  b.present(s, frame, RECT{1, 1, 3, 2});
  const auto shown = b.screenshot(s);
  EXPECT_EQ(shown.at(1, 1), 0xFF0000FFu);
  EXPECT_EQ(shown.at(2, 1), 0xFF0000FFu);
  EXPECT_NE(shown.at(0, 0), 0xFF0000FFu);  // outside the dirty rectangle: not presented
  EXPECT_EQ(b.info(s)->presentCount, 1);
}

}  // namespace
