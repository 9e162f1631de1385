// The object table under concurrent use: threads creating, using and deleting their own objects
// must never see each other's handles or a broken table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/gdi/surface.h"
#include "platform/win32/windows.h"

namespace {

TEST(HandleTable, ConcurrentCreateUseAndDelete) {
  constexpr int kThreads = 4, kRounds = 300;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const COLORREF color = RGB(40 * (t + 1), 7 * t, 255 - 30 * t);
      for (int i = 0; i < kRounds; ++i) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
        HBRUSH brush = CreateSolidBrush(color);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT r{0, 0, 4, 4};
        if (!FillRect(dc, &r, brush) || GetPixel(dc, 3, 3) != color) ++failures;
        SelectObject(dc, old);
        if (!DeleteObject(brush) || !DeleteObject(bitmap) || !DeleteDC(dc)) ++failures;
        if (DeleteObject(brush)) ++failures;  // stale now
        // The stock dialog font is shared: every thread measures with it.
        HDC measure = CreateCompatibleDC(nullptr);
        SelectObject(measure, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        if (!GetTextExtentPoint32A(measure, "Corvane", 7, &size) || size.cx <= 0) ++failures;
        DeleteDC(measure);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
