// CString::LoadString and the application's resource handle, over the program's string table.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/afxwin.h"
#include "platform/win32/resources/resources.h"

namespace {

// Loads strings by id into a CString and checks the text, the length and the failure case, then
// starts the application object and checks its module handles.
TEST(CStringLoadString, LoadsAnEntryOfTheStringTable) {
  CString text;
  ASSERT_TRUE(text.LoadString(101));
  EXPECT_STREQ(text, "&About Corvane Blocker...");
}

TEST(CStringLoadString, LongEntryArrivesWhole) {
  CString text;
  ASSERT_TRUE(text.LoadString(102));
  // 150 letters, one space and 149 letters make 300, so a shorter fixed buffer on the way would
  // show.
  EXPECT_EQ(text.GetLength(), 300);
  EXPECT_EQ(text, CString('A', 150) + " " + CString('B', 149));
}

TEST(CStringLoadString, MissingEntryGivesFalseAndAnEmptyString) {
  // Starts with text so that the test can see a failed load clear it.
  CString text("old");
  EXPECT_FALSE(text.LoadString(4242));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(CWinAppResources, ResourceHandleIsTheProgramsModuleAfterStartUp) {
  // The application object must exist before AfxWinInit, which fills in its instance handle.
  CWinApp app;
  char commandLine[] = "";
  ASSERT_TRUE(AfxWinInit(::GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL));
  EXPECT_EQ(AfxGetResourceHandle(), ::GetModuleHandleA(nullptr));
  EXPECT_EQ(AfxGetInstanceHandle(), ::GetModuleHandleA(nullptr));
  // The program's script has no icon 4242.
  EXPECT_EQ(app.LoadIcon(4242), nullptr);
}

}  // namespace
