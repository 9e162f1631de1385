// The fixture for in-process UI tests: every test gets a fresh headless display, drives it with
// input at screen coordinates, runs the message loop until nothing is left to do, and looks at what
// the windows received and what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user_internal.h"

namespace uitest {

struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Answers a message for one window instead of the default processing (DefWindowProcA, which a
// handler may call itself).
using Handler = std::function<LRESULT(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)>;

class HeadlessFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  platform::display::headless::HeadlessBackend& screen() { return *m_screen; }
  // The resolution of the fixture's screen; a test class overrides it to run on a scaled screen.
  virtual int screenDpi() const { return 96; }

  // Handles every sent, posted, input, paint and due timer message until none is left.
  void pumpUntilIdle();
  // Moves the virtual clock, then pumps (timers that fell due run).
  void advance(std::uint64_t ms);

  // Input, then pumping. Window points are client coordinates of `hwnd`.
  POINT toScreen(HWND hwnd, POINT client);
  void moveTo(HWND hwnd, POINT client);
  void click(HWND hwnd, POINT client);
  void doubleClick(HWND hwnd, POINT client);
  void pressKey(platform::display::KeyCode key, char character = 0);

  // A window of the fixture's classes: its messages are logged and `handle` can answer them.
  // `doubleClicks` picks the class with CS_DBLCLKS.
  HWND createWindow(DWORD style, RECT rect, HWND parent = nullptr, int id = 0, DWORD exStyle = 0,
                    const char* text = "", bool doubleClicks = true);
  void handle(HWND hwnd, UINT msg, Handler handler);

  std::vector<LoggedMessage> log() const;
  void clearLog();
  // The messages `hwnd` received, in order, keeping only those in `only` when it is not empty.
  std::vector<UINT> messagesOf(HWND hwnd, const std::set<UINT>& only = {}) const;
  int countOf(HWND hwnd, UINT msg) const;

  // What the screen shows of a top-level window, and the same as a PNG file.
  platform::gdi::Surface shown(HWND topLevel) const;
  bool writePng(HWND topLevel, const std::string& path) const;
  platform::display::SurfaceId surfaceOf(HWND topLevel) const;

 private:
  platform::display::headless::HeadlessBackend* m_screen = nullptr;
};

// The colour a framebuffer pixel holds for a COLORREF (opaque 0xAARRGGBB).
std::uint32_t Pixel(COLORREF color);

}  // namespace uitest
