// MessageBox: modal to its owner, the Windows 10 layout with the icon left of the text, answered
// by Enter or Escape with IDOK.
#include <string>

#include "dialog_script.h"

namespace {

using dlgtest::DialogScript;

// A message box takes no dialog procedure from the test, so the owner window receives WM_ENTERIDLE
// and passes it to the script. Steps must be added before MessageBoxA is called, because they run
// inside that call.
class MessageBoxTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    m_owner = createWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 450, 350});
    handle(m_owner, WM_ENTERIDLE, [this](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
      // Sticky: one idle moment with the owner enabled keeps this true, so the check after the box
      // closes covers every step.
      m_ownerEnabled = m_ownerEnabled || IsWindowEnabled(m_owner);
      m_script.onIdle(wParam, reinterpret_cast<HWND>(lParam));
      return 0;
    });
    pumpUntilIdle();
  }

  // Text beyond 511 characters is cut off; a window without text gives an empty string.
  static std::string textOf(HWND hwnd) {
    char buffer[512] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
  }

  DialogScript m_script;
  HWND m_owner = nullptr;
  bool m_ownerEnabled = false;
};

TEST_F(MessageBoxTest, EnterAnswersOkAndTheLayoutIsIconTextButton) {
  m_script.add([&](HWND box) {
    EXPECT_EQ(textOf(box), "Corvane Blocker");
    HWND icon = GetDlgItem(box, 20);
    HWND ok = GetDlgItem(box, IDOK);
    // A failed ASSERT leaves only this step, before Enter is pressed. The next idle then finds no
    // step left and ends the box with kScriptRanOut, so the test fails instead of hanging.
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GetFocus(), ok);
    HWND text = nullptr;
    // The text control is found by its content among the box's direct children, so no ID is
    // assumed for it.
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (textOf(c).find("Line two") != std::string::npos) text = c;
    }
    ASSERT_NE(text, nullptr);
    RECT iconRect, textRect, okRect, client;
    GetWindowRect(icon, &iconRect);
    GetWindowRect(text, &textRect);
    GetWindowRect(ok, &okRect);
    GetClientRect(box, &client);
    EXPECT_LT(iconRect.right, textRect.left);
    EXPECT_GT(okRect.top, textRect.bottom);
    POINT clientBottomRight{client.right, client.bottom};
    ClientToScreen(box, &clientBottomRight);
    EXPECT_LT(clientBottomRight.x - okRect.right, 20);  // bottom-right
    EXPECT_GT(textRect.bottom - textRect.top, 24);       // two lines at least
    // The picture starts at the window's frame while the rectangles are in screen coordinates,
    // hence the subtraction of frame.left and frame.top below.
    const platform::gdi::Surface pixels = shown(box);
    RECT frame;
    GetWindowRect(box, &frame);
    // A red disc at the icon's centre, white text area, grey footer.
    const std::uint32_t centre = pixels.at((iconRect.left + iconRect.right) / 2 - frame.left + 8, (iconRect.top + iconRect.bottom) / 2 - frame.top);
    EXPECT_GT((centre >> 16) & 0xFF, 0xC0u);
    EXPECT_LT((centre >> 8) & 0xFF, 0x40u);
    EXPECT_EQ(pixels.at(textRect.right + 2 - frame.left, textRect.top - frame.top), uitest::Pixel(RGB(255, 255, 255)));
    EXPECT_EQ(pixels.at(okRect.left - 5 - frame.left, okRect.top - frame.top), uitest::Pixel(RGB(0xF0, 0xF0, 0xF0)));
    // The OK button shows: the default button's accent border, its face, and the dark "OK" text.
    const auto at = [&](LONG x, LONG y) { return pixels.at(x - frame.left, y - frame.top); };
    const LONG okMiddle = (okRect.top + okRect.bottom) / 2;
    EXPECT_EQ(at(okRect.left, okMiddle), uitest::Pixel(RGB(0x00, 0x78, 0xD7)));
    EXPECT_EQ(at(okRect.left + 6, okRect.top + 6), uitest::Pixel(RGB(0xE1, 0xE1, 0xE1)));
    // Counts pixels whose blue byte is below 0x80. The face (0xE1) and the accent border (0xD7)
    // both stay above that, so only darker ink adds up.
    int dark = 0;
    for (LONG y = okRect.top + 4; y < okRect.bottom - 4; ++y) {
      for (LONG x = okRect.left + 4; x < okRect.right - 4; ++x) dark += (at(x, y) & 0xFF) < 0x80;
    }
    EXPECT_GT(dark, 10);
    EXPECT_TRUE(writePng(box, dlgtest::outputPath("message_box.png")));
    // Comes last because the checks above need the box open.
    screen().pressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(MessageBoxA(m_owner, "The service could not be blocked.\r\nLine two of the text.", "Corvane Blocker",
                        MB_OK | MB_ICONERROR),
            IDOK);
  EXPECT_FALSE(m_ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_TRUE(m_script.finished());
}

TEST_F(MessageBoxTest, EscapeAnswersOkWhenOkIsTheOnlyButtonAndNullCaptionIsError) {
  m_script.add([&](HWND box) {
    EXPECT_EQ(textOf(box), "Error");
    EXPECT_TRUE(writePng(box, dlgtest::outputPath("message_box_information.png")));
    screen().pressKey(VK_ESCAPE, 0x1B);
  });
  // Escape yields IDOK here, not IDCANCEL, since MB_OK gives the box no Cancel button.
  EXPECT_EQ(MessageBoxA(m_owner, "Done.", nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_TRUE(m_script.finished());
}

}  // namespace
