// The arrow keys of the dialog manager in a group of radio buttons (IDD_GROUP of dialogs_test.rc):
// Down and Right go to the next control of the group, Up and Left to the previous one, past the
// disabled and the hidden member, wrapping at the group's ends without leaving the group.
#include "headless_fixture.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/dialogs/dialogs.h"
#include "resource.h"

namespace {

INT_PTR CALLBACK groupDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class ArrowsTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_GROUP), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    auto templ = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(nullptr, res)));
    m_dialog = CreateDialogIndirectParamA(nullptr, templ, nullptr, groupDialogProc, 0);
    ASSERT_NE(m_dialog, nullptr);
    pumpUntilIdle();
  }
  void TearDown() override {
    DestroyWindow(m_dialog);
    HeadlessFixture::TearDown();
  }

  // The key as the modeless dialog's loop hands it to IsDialogMessage.
  void arrow(UINT vk) {
    MSG msg{GetFocus(), WM_KEYDOWN, vk, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(m_dialog, &msg));
    pumpUntilIdle();
  }

  HWND item(int id) const { return GetDlgItem(m_dialog, id); }

  HWND m_dialog = nullptr;
};

TEST_F(ArrowsTest, ArrowsWalkTheGroupPastDisabledAndHiddenMembersAndWrapAtItsEnds) {
  ASSERT_FALSE(IsWindowEnabled(item(IDC_THREE)));
  ASSERT_FALSE(IsWindowVisible(item(IDC_FOUR)));
  struct Case {
    int from;
    UINT key;
    int to;
  };
  const Case cases[] = {
      {IDC_ONE, VK_DOWN, IDC_TWO},   {IDC_ONE, VK_RIGHT, IDC_TWO},   // the next member
      {IDC_TWO, VK_DOWN, IDC_FIVE},  {IDC_TWO, VK_RIGHT, IDC_FIVE},  // past the disabled and the hidden one
      {IDC_FIVE, VK_DOWN, IDC_ONE},  {IDC_FIVE, VK_RIGHT, IDC_ONE},  // from the last to the first
      {IDC_FIVE, VK_UP, IDC_TWO},    {IDC_FIVE, VK_LEFT, IDC_TWO},   // back past the hidden and the disabled one
      {IDC_TWO, VK_UP, IDC_ONE},     {IDC_TWO, VK_LEFT, IDC_ONE},    // the previous member
      {IDC_ONE, VK_UP, IDC_FIVE},    {IDC_ONE, VK_LEFT, IDC_FIVE},   // from the first to the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
    SetFocus(item(c.from));
    pumpUntilIdle();
    for (int id = IDC_ONE; id <= IDC_FIVE; ++id) CheckDlgButton(m_dialog, id, BST_UNCHECKED);
    arrow(c.key);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.to);
    // An auto radio button reached by an arrow is clicked, so the check follows the focus.
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, c.to), BST_CHECKED);
  }
}

}  // namespace
