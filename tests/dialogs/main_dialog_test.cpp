// The main dialog on the headless display: what OnInitDialog sets on every control, the status
// display of both states, the block command with its messages and its effect on the hosts file,
// the window menu and the links that open the About box, the banner's layout, and the painting.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "blocking/HostsFile.h"
#include "program_fixture.h"

namespace programtest {
namespace {

// Tests for the main dialog share one pattern: prepare the hosts file, build the dialog, queue
// steps on a script, then call DoModal, which returns only once a step has ended the dialog. Steps
// must therefore be queued before DoModal, and they may capture locals by reference because they
// run while the test body is still waiting in that call. The queueing helpers below add to
// m_script, so tests that build a local Script write the same steps out themselves.
class MainDialogTest : public ProgramFixture {
 protected:
  // Asks the control itself which font it draws with. The handle still belongs to the control, so
  // it is only read here and not deleted. A control left on the system font answers null, and the
  // zeroed LOGFONT then fails the caller's comparisons.
  static LOGFONT fontOf(HWND control) {
    LOGFONT lf{};
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
    ::GetObjectA(font, sizeof lf, &lf);
    return lf;
  }
  // Checks everything that depends on the blocked state in one call. The action button names the
  // opposite of the state: blocked == true expects "Unblock". The checks are EXPECTs, so one call
  // reports each mismatch and the calling step still goes on to its closing key.
  void expectBlockedDisplay(TestLintelDlg& dlg, bool blocked) {
    EXPECT_EQ(textOf(dlg.m_btnAction), blocked ? "Unblock Corvane" : "Block Corvane");
    EXPECT_EQ(ButtonPeek::Tip(dlg.m_btnAction),
              blocked ? "Unblock Corvane on your system" : "Block Corvane on your system");
    // The hover icon is expected two larger than the resting one: 34 against 32 here, and 130
    // against 128 for the status picture below.
    EXPECT_TRUE(IconIs(ButtonPeek::Main(dlg.m_btnAction), blocked ? IDI_UNBLOCK : IDI_BLOCK, 32));
    EXPECT_TRUE(IconIs(ButtonPeek::Disabled(dlg.m_btnAction),
                       blocked ? IDI_UNBLOCK_DISABLED : IDI_BLOCK_DISABLED, 32));
    EXPECT_TRUE(
        IconIs(ButtonPeek::Hover(dlg.m_btnAction), blocked ? IDI_UNBLOCK_HOVER : IDI_BLOCK_HOVER, 34));
    EXPECT_EQ(ButtonPeek::Placement(dlg.m_btnAction), BS_LEFT);
    EXPECT_EQ(ButtonPeek::Tip(dlg.m_btnStatus),
              blocked ? "Current Corvane Status: BLOCKED" : "Current Corvane Status: UNBLOCKED");
    EXPECT_TRUE(IconIs(ButtonPeek::Main(dlg.m_btnStatus), blocked ? IDI_BLOCKED : IDI_UNBLOCKED, 128));
    // The status picture looks the same disabled as enabled, whereas the action button has a
    // disabled icon of its own for each state.
    EXPECT_TRUE(IconIs(ButtonPeek::Disabled(dlg.m_btnStatus), blocked ? IDI_BLOCKED : IDI_UNBLOCKED, 128));
    EXPECT_TRUE(
        IconIs(ButtonPeek::Hover(dlg.m_btnStatus), blocked ? IDI_BLOCKED_HOVER : IDI_UNBLOCKED_HOVER, 130));
    EXPECT_EQ(ButtonPeek::Placement(dlg.m_btnStatus), BS_CENTER);
    // The two labels exclude each other: one is visible exactly when the other is hidden.
    // Comparing with FALSE turns the BOOL into a bool that can be compared with the state.
    EXPECT_EQ(dlg.m_lblBlocked.IsWindowVisible() != FALSE, blocked);
    EXPECT_EQ(dlg.m_lblUnblocked.IsWindowVisible() != FALSE, !blocked);
  }
  // Clicks the action button and answers the message box that follows with Enter.
  void clickActionAndAnswer(MessageBoxSeen& seen) {
    m_script.add([this](HWND dialog) { clickControl(dialog, IDOK); });
    // Fills seen through the reference while DoModal runs, so the caller's variable must outlive
    // that call and holds nothing useful before it. The ASSERT leaves only this lambda: if another
    // window is on top, no Enter is sent to it.
    m_script.add([this, &seen](HWND box) {
      ASSERT_TRUE(isMessageBox(box));
      // Read before the key is sent, because Enter closes the box and its text goes with it.
      seen = readMessageBox(box);
      key(VK_RETURN, '\r');
    });
  }
  // Queued last by its callers: Escape ends the dialog as Cancel, which lets DoModal return
  // IDCANCEL. It goes to whichever window is on top, so message boxes must have been answered by
  // earlier steps.
  void closeWithEscape() {
    m_script.add([this](HWND) { key(VK_ESCAPE, 0x1B); });
  }
};

// The hosts file once blocked: the block list follows a line end of its own, one entry a line.
std::string BlockedHosts() { return kPlainHosts + "\n" + BlockListLines(); }

// The message texts are compared whole, so a change of wording, spacing or line ends in the
// program has to be repeated here. Adjacent literals join without a separator, hence the blank
// kept at the end of each piece.
const char kBlocked[] =
    "Successfully Blocked Corvane on your system.\n\nYou may have to restart the applications (like Firefox, "
    "Chrome, IE etc) for changes to take effect.";
const char kUnblocked[] =
    "Successfully Unblocked Corvane on your system.\n\nYou may have to restart the applications (like "
    "Firefox, "
    "Chrome, IE etc) for changes to take effect.";
// The failure texts come with the error icon, the success texts above with the information icon;
// the tests check both.
const char kBlockFailed[] =
    "Failed to Block Corvane on your system. Make sure you have admin permissions and try again.";
const char kUnblockFailed[] =
    "Failed to Unblock Corvane on your system. Make sure you have admin permissions and try again.";

// A single step inspects the dialog just after it opened on a hosts file with nothing blocked.
// Nothing is clicked, so what is found comes from initialisation alone.
TEST_F(MainDialogTest, InitialisationConfiguresEveryControl) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(textOf(dialog), "Corvane Blocker - www.quenfort.com");
    EXPECT_STREQ(dlg.m_szHostsFile, hostsPath().c_str());
    EXPECT_EQ(::GetFocus(), dlg.m_btnAction.m_hWnd);
    // One icon handle serves as both the big and the small icon, so both queries must return the
    // very handle kept in m_hIcon.
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(dialog, WM_GETICON, ICON_BIG, 0)), dlg.m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0)), dlg.m_hIcon);
    EXPECT_TRUE(IconIs(dlg.m_hIcon, IDR_MAINFRAME, 32));

    // The heights are positive, which in a LOGFONT means the height of the character cell; a
    // negative value would ask for the height of the characters themselves.
    const struct {
      int id;
      int height;
      int weight;
      const char* face;
    } fonts[] = {{IDC_STATUS_CAPTION, 21, FW_EXTRABOLD, "MS Shell Dlg"},
                 {IDC_BLOCKED, 24, FW_EXTRABOLD, "Tahoma"},
                 {IDC_UNBLOCKED, 24, FW_EXTRABOLD, "Tahoma"},
                 {IDC_SHOW_HELP, 12, FW_SEMIBOLD, "Tahoma"},
                 {IDC_ABOUT_LINK, 12, FW_SEMIBOLD, "Tahoma"},
                 {IDC_NEW_VERSION, 12, FW_BOLD, "MS Shell Dlg"},
                 {IDC_MORE_TOOLS, 12, FW_BOLD, "MS Shell Dlg"}};
    // The control id is streamed into each check because the rows share the same source lines;
    // without it a failure would not tell which control is wrong.
    for (const auto& f : fonts) {
      const LOGFONT lf = fontOf(::GetDlgItem(dialog, f.id));
      EXPECT_EQ(lf.lfHeight, f.height) << f.id;
      EXPECT_EQ(lf.lfWeight, f.weight) << f.id;
      EXPECT_STREQ(lf.lfFaceName, f.face) << f.id;
      EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY) << f.id;
      EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET) << f.id;
    }

    const struct {
      // A reference, so that each row looks at the dialog's own live link control and not at a
      // copy.
      CStaticHyperLink& link;
      const char* url;
      COLORREF normal;
      COLORREF hover;
      bool tip;
      // True for a link that sends the dialog a message when clicked instead of opening a page.
      // Only the About row sets it, and that row has an empty address.
      bool notifies;
    } links[] = {
        {dlg.m_linkAbout, "", RGB(240, 255, 220), RGB(255, 0, 0), false, true},
        {dlg.m_linkShowHelp, "www.quenfort.com/corvane-blocker-tool.php", RGB(240, 255, 220), RGB(255, 0, 0),
         true, false},
        {dlg.m_linkNewVersion, "http://www.quenfort.com/corvane-blocker-tool.php", RGB(255, 255, 255),
         RGB(255, 0, 0), true, false},
        {dlg.m_linkMoreTools, "http://www.quenfort.com/download.php", RGB(96, 96, 96), RGB(255, 0, 0), true,
         false},
    };
    for (const auto& l : links) {
      EXPECT_EQ(LinkPeek::Url(l.link), l.url);
      EXPECT_EQ(LinkPeek::Normal(l.link), l.normal) << l.url;
      EXPECT_EQ(LinkPeek::Hover(l.link), l.hover) << l.url;
      EXPECT_EQ(LinkPeek::TipEnabled(l.link), l.tip) << l.url;
      EXPECT_EQ(LinkPeek::Notifies(l.link), l.notifies) << l.url;
    }
    // The help link is fully configured as the row above shows, yet stays hidden; help is reached
    // through the button.
    EXPECT_FALSE(dlg.m_linkShowHelp.IsWindowVisible());
    // The notice link starts with an empty text although its address and tip are already set.
    EXPECT_EQ(textOf(dlg.m_linkNewVersion), "");

    EXPECT_EQ(ButtonPeek::Tip(dlg.m_btnHelp), "Get more help on Corvane Blocker Tool");
    EXPECT_TRUE(IconIs(ButtonPeek::Main(dlg.m_btnHelp), IDI_HELP, 24));
    EXPECT_TRUE(IconIs(ButtonPeek::Disabled(dlg.m_btnHelp), IDI_HELP, 24));
    EXPECT_TRUE(IconIs(ButtonPeek::Hover(dlg.m_btnHelp), IDI_HELP_HOVER, 24));
    // The list holds pointers because the buttons are separate members of the dialog and are to be
    // examined in place.
    for (CxShadeButton* button : {&dlg.m_btnAction, &dlg.m_btnStatus, &dlg.m_btnHelp}) {
      EXPECT_EQ(ButtonPeek::Caption(*button), RGB(0, 0, 0));
      EXPECT_EQ(ButtonPeek::CaptionHover(*button), RGB(255, 0, 0));
      EXPECT_EQ(ButtonPeek::CheckedTip(*button), "");
    }
    const LOGFONT caption = ButtonPeek::CaptionFont(dlg.m_btnAction);
    EXPECT_EQ(caption.lfHeight, 19);
    EXPECT_EQ(caption.lfWeight, FW_HEAVY);
    EXPECT_STREQ(caption.lfFaceName, "Tahoma");
    EXPECT_EQ(caption.lfItalic, 0);
    EXPECT_EQ(caption.lfUnderline, 0);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, IDC_CLOSE_BUTTON)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, IDC_UNBLOCK_BUTTON)));
    expectBlockedDisplay(dlg, false);

    // The window menu: the standard entries of a dialog with a minimize box, then ours.
    HMENU menu = ::GetSystemMenu(dialog, FALSE);
    const int count = ::GetMenuItemCount(menu);
    // Guards the positions used next: with fewer than two entries, count - 2 would be negative and
    // name no entry.
    ASSERT_GE(count, 2);
    // Ours is expected last, with a separator just above it. Another entry appended after it would
    // break both position checks, and also the later test that reaches the entry by pressing Up
    // once.
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_NE(::GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    // Zeroed so that a failed lookup leaves an empty string, which then fails the comparison.
    char entry[64] = {};
    ::GetMenuStringA(menu, IDM_ABOUTBOX, entry, sizeof entry, MF_BYCOMMAND);
    EXPECT_STREQ(entry, "&About Corvane Blocker...");
    // The picture has to be taken here, while the window still exists; the Escape that follows
    // closes it.
    EXPECT_TRUE(writePng(dialog, outputPath("main_dialog_unblocked.png")));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Expectations inside steps that never ran would go unnoticed, so the test also requires that
  // the script was used up.
  EXPECT_TRUE(m_script.finished());
  // Opening the dialog and cancelling it must not write to the hosts file.
  EXPECT_EQ(readHosts(), kPlainHosts);
}

TEST_F(MainDialogTest, ShowsTheStateTheHostsFileHolds) {
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "blocked" : "not blocked");
    // Written before the dialog opens, because the display is set from the file at that point. The
    // unblocked case holds a commented-out entry for a listed name, which must not count as
    // blocked.
    writeHosts(kPlainHosts + (blocked ? BlockListLines() : "# 127.0.0.1 www.corvane.com\n"));
    // Each pass has its own script, so finished() speaks for that pass alone. It is declared
    // before the dialog that holds its address and is therefore destroyed after it.
    Script script;
    TestLintelDlg dlg(&script);
    // Needed because this script is a local one; the tests that use m_script do without the call.
    routeIdleTo(script);
    script.add([&](HWND dialog) {
      expectBlockedDisplay(dlg, blocked);
      if (blocked) {
        EXPECT_TRUE(writePng(dialog, outputPath("main_dialog_blocked.png")));
      }
      key(VK_ESCAPE, 0x1B);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.finished());
  }
}

// The same button is clicked twice. The first click blocks and changes the caption, so the second
// one unblocks.
TEST_F(MainDialogTest, BlockThenUnblockByClicksWithTheirMessages) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  // Filled by the steps and examined after DoModal has returned, hence declared outside the steps.
  MessageBoxSeen blockBox, unblockBox;
  clickActionAndAnswer(blockBox);
  // Runs after the message box has been answered, when the display must have switched and the file
  // must hold the whole list.
  m_script.add([&](HWND) {
    expectBlockedDisplay(dlg, true);
    EXPECT_EQ(readHosts(), BlockedHosts());
  });
  clickActionAndAnswer(unblockBox);
  m_script.add([&](HWND) {
    expectBlockedDisplay(dlg, false);
    // Unblocking does not restore the file byte for byte. Blocking added a line end and then the
    // list; unblocking takes out the list's lines only, so the added line end stays.
    EXPECT_EQ(readHosts(), kPlainHosts + "\n");
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(blockBox.caption, "Corvane Blocker");
  EXPECT_EQ(blockBox.text, kBlocked);
  EXPECT_TRUE(blockBox.informationIcon);
  EXPECT_EQ(unblockBox.caption, "Corvane Blocker");
  EXPECT_EQ(unblockBox.text, kUnblocked);
  EXPECT_TRUE(unblockBox.informationIcon);
}

TEST_F(MainDialogTest, FailedEditsReportAndLeaveTheDisplayAsItWas) {
  // Blocking fails where the hosts file cannot be opened for appending (here: it is a folder);
  // unblocking fails where the temporary copy cannot be made.
  const struct {
    const char* name;
    // The state before the click, which also decides the command that is tried: not blocked leads
    // to a block, blocked to an unblock.
    bool blocked;
    const char* message;
  } cases[] = {{"block", false, kBlockFailed}, {"unblock", true, kUnblockFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The unblock case points TMPDIR at a folder that does not exist. The variable belongs to the
    // whole process, so it is unset again once the dialog has closed.
    if (c.blocked) {
      writeHosts(BlockedHosts());
      ::setenv("TMPDIR", (m_root / "missing/").c_str(), 1);
    } else {
      // The file has to go first, since a folder cannot be created over an existing file of the
      // same name.
      std::filesystem::remove(hostsPath());
      std::filesystem::create_directory(hostsPath());
    }
    Script script;
    TestLintelDlg dlg(&script);
    routeIdleTo(script);
    MessageBoxSeen seen;
    // The click and the answer are written out because clickActionAndAnswer would queue them on
    // m_script, which this pass does not run.
    script.add([&](HWND dialog) { clickControl(dialog, IDOK); });
    script.add([&](HWND box) {
      ASSERT_TRUE(isMessageBox(box));
      seen = readMessageBox(box);
      key(VK_RETURN, '\r');
    });
    script.add([&](HWND) {
      // After a failure the display must still show the state from before the click: unblocked for
      // the failed block, blocked for the failed unblock.
      expectBlockedDisplay(dlg, c.blocked);
      key(VK_ESCAPE, 0x1B);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(seen.text, c.message);
    EXPECT_TRUE(seen.errorIcon);
    ::unsetenv("TMPDIR");
    // Only the unblock case has a file to compare; in the block case the path is a folder.
    if (c.blocked) {
      EXPECT_EQ(readHosts(), BlockedHosts());
    }
    // Removes a file as well as a folder, so the next pass finds the path free whichever case came
    // before.
    std::filesystem::remove_all(hostsPath());
  }
}

// Runs an unblock for each pairing of file mode and outcome, and looks at the file's mode twice:
// while the message box is still open and after the dialog has closed.
TEST_F(MainDialogTest, ReadOnlyHostsFileIsReadOnlyAgainBeforeTheOutcomeIsShown) {
  // Looks at the mode bits instead of trying to write, so the answer does not depend on the user
  // running the test. 0222 covers the write bits of owner, group and others: 0444 & 0222 is 0,
  // while 0644 & 0222 is 0200.
  const auto writable = [this] {
    // The keyword is needed because stat is also the name of the function called next. Zeroed, a
    // failed call reads as not writable.
    struct stat st {};
    ::stat(hostsPath().c_str(), &st);
    return (st.st_mode & 0222) != 0;
  };
  const struct {
    const char* name;
    mode_t mode;
    bool fail;
  } cases[] = {{"read-only, success", 0444, false},
               {"read-only, failure", 0444, true},
               {"writable, success", 0644, false},
               {"writable, failure", 0644, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts blocked in each pass, so the click is always an unblock and TMPDIR decides whether it
    // succeeds.
    writeHosts(BlockedHosts());
    ::chmod(hostsPath().c_str(), c.mode);
    if (c.fail) ::setenv("TMPDIR", (m_root / "missing/").c_str(), 1);
    Script script;
    TestLintelDlg dlg(&script);
    routeIdleTo(script);
    MessageBoxSeen seen;
    script.add([&](HWND dialog) { clickControl(dialog, IDOK); });
    script.add([&](HWND box) {
      seen = readMessageBox(box);
      // Set again as soon as the edit is over: a session ended while the box is up must not
      // leave the hosts file writable.
      EXPECT_EQ(writable(), c.mode == 0644);
      key(VK_RETURN, '\r');
    });
    script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(seen.text, c.fail ? kUnblockFailed : kUnblocked);
    EXPECT_EQ(writable(), c.mode == 0644);
    // A failed edit leaves the content as it was; a successful one leaves the line end described
    // in the click test above.
    EXPECT_EQ(readHosts(), c.fail ? BlockedHosts() : kPlainHosts + "\n");
  }
}

TEST_F(MainDialogTest, BlockingOverPartOfTheListLeavesExactlyOneCopy) {
  // Two entries out of the list, without the rest, count as not blocked, so the click must block.
  // The result equals blocking a plain file: the two strays are taken out, then a line end and the
  // full list follow, with neither entry doubled.
  writeHosts(kPlainHosts + std::string(g_BlockList[3]) + "\n" + g_BlockList[17] + "\n");
  TestLintelDlg dlg(&m_script);
  MessageBoxSeen seen;
  clickActionAndAnswer(seen);
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(seen.text, kBlocked);
  EXPECT_EQ(readHosts(), BlockedHosts());
}

// IDOK would end an ordinary dialog. Here it carries out the action, whether it comes from the
// Enter key or as a command message.
TEST_F(MainDialogTest, OkFromEnterOrCommandBlocksAndNeverCloses) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  std::vector<std::string> texts;
  // One step function serves both boxes; the texts are collected in the order the boxes appear.
  const auto answer = [&](HWND box) {
    texts.push_back(readMessageBox(box).text);
    key(VK_RETURN, '\r');
  };
  m_script.add([&](HWND) { key(VK_RETURN, '\r'); });
  m_script.add(answer);
  // Still a window after the first Enter, so OK did not close it. The second command is posted,
  // not sent: it opens a modal box, and a send would not return until a later step had answered
  // that box.
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(::IsWindow(dialog));
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(dlg.m_btnAction.m_hWnd));
  });
  m_script.add(answer);
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(::IsWindow(dialog));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  // The order matters: the first OK blocks and changes the caption, so the second one unblocks.
  EXPECT_EQ(texts, (std::vector<std::string>{kBlocked, kUnblocked}));
}

TEST_F(MainDialogTest, StatusPictureAndHiddenButtonClicksChangeNothing) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) { clickControl(dialog, IDC_STATUS_BUTTON); });
  // A step receives the window on top, so a message box opened by the previous click would arrive
  // here in place of the dialog. The hidden button cannot be clicked with the mouse, so its
  // command is sent directly.
  m_script.add([&](HWND dialog) {
    ASSERT_FALSE(isMessageBox(dialog));
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_UNBLOCK_BUTTON, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_UNBLOCK_BUTTON)));
  });
  m_script.add([&](HWND dialog) {
    ASSERT_FALSE(isMessageBox(dialog));
    expectBlockedDisplay(dlg, false);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(readHosts(), kPlainHosts);
  EXPECT_TRUE(m_openedUrls.empty());
}

TEST_F(MainDialogTest, WindowMenuEntryAndAboutLinkOpenTheAboutBox) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  int aboutOpened = 0;
  // Counts a box only when it really is the About box, then closes it so that the next step finds
  // the main dialog on top again.
  const auto expectAboutAndClose = [&](HWND about) {
    ASSERT_EQ(textOf(about), "About CorvaneBlocker");
    ++aboutOpened;
    key(VK_ESCAPE, 0x1B);
  };
  // Every command from 16 to 31 is the About entry: the low four bits belong to the system.
  for (UINT command = IDM_ABOUTBOX; command < IDM_ABOUTBOX + 16; command += 5) {
    // The command is captured by value because the loop variable is gone when the step runs. The
    // loop's step of 5 tries 16, 21, 26 and 31, both ends of the range included.
    m_script.add([command](HWND dialog) { ::PostMessageA(dialog, WM_SYSCOMMAND, command, 0); });
    m_script.add(expectAboutAndClose);
  }
  // The entry chosen from the open window menu with the keyboard: it is the last entry.
  m_script.add([&](HWND) {
    // Alt is held down around the space, since Alt+Space is what opens the window menu. The next
    // keys have steps of their own, so that the menu is open before they arrive.
    screen().keyDown(VK_MENU);
    key(VK_SPACE, ' ');
    screen().keyUp(VK_MENU);
  });
  // With nothing selected yet, Up goes to the bottom of the menu.
  m_script.add([&](HWND) { key(VK_UP); });
  m_script.add([&](HWND) { key(VK_RETURN, '\r'); });
  m_script.add(expectAboutAndClose);
  m_script.add([&](HWND dialog) { clickControl(dialog, IDC_ABOUT_LINK); });
  m_script.add(expectAboutAndClose);
  m_script.add([&](HWND dialog) {
    // The same message with the id of another link must be answered with 0 and open no About box.
    // A box opened here would raise the count checked below.
    EXPECT_EQ(::SendMessageA(dialog, WM_LINK_CLICKED, IDC_MORE_TOOLS, 0), 0);
    EXPECT_EQ(::SendMessageA(dialog, WM_LINK_CLICKED, IDC_NEW_VERSION, 0), 0);
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  // Four posted commands, one choice from the menu and one click on the link.
  EXPECT_EQ(aboutOpened, 6);
  // The About link tells the dialog and opens no page.
  EXPECT_TRUE(m_openedUrls.empty());
}

TEST_F(MainDialogTest, BannerFollowsTheClientWidthOnlyOnceInitialisedAndNotMinimised) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  // Measures the banner through the dialog's member and returns width and height as a pair, so
  // that one comparison covers both.
  const auto bannerSize = [&] {
    CRect r;
    dlg.m_picBanner.GetClientRect(&r);
    return std::pair{r.Width(), r.Height()};
  };
  std::pair<int, int> beforeInit;
  // Sends a size message before the dialog has been initialised. The banner is looked up by its id
  // here, so the measurement does not rely on m_picBanner being attached yet. The result is kept
  // in the local pair of the same name and checked after DoModal.
  dlg.beforeInit = [&](TestLintelDlg& d) {
    d.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1028, 400));
    CRect r;
    ::GetClientRect(::GetDlgItem(d.m_hWnd, IDC_BANNER), &r);
    beforeInit = {r.Width(), r.Height()};
  };
  m_script.add([&](HWND dialog) {
    // Fitted to the client width at once: 343 dialog units of an 8-point Tahoma-like font.
    CRect client;
    ::GetClientRect(dialog, &client);
    // The height keeps the ratio 103 to 514. Multiplying first matters in whole numbers, since 103
    // / 514 alone is 0.
    EXPECT_EQ(bannerSize(), std::pair(static_cast<int>(client.Width()), client.Width() * 103 / 514));
    // The heights are rounded down: 643 * 103 / 514 is 128.8 and gives 128, and 771 * 103 / 514 is
    // 154.5 and gives 154.
    const struct {
      int width;
      int height;
    } cases[] = {{514, 103}, {643, 128}, {771, 154}, {1028, 206}};
    for (const auto& c : cases) {
      // The client height sent is 400 for each row while the expected heights differ, so only the
      // width may count.
      dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, 400));
      EXPECT_EQ(bannerSize(), std::pair(c.width, c.height));
      // If it were followed, a width of 300 would shrink the banner to 300 by 60; it must keep the
      // size from the message before.
      dlg.SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(300, 100));
      EXPECT_EQ(bannerSize(), std::pair(c.width, c.height)) << "minimised";
    }
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  // The early message asked for a width of 1028, which would have given 1028 by 206. The banner
  // still had its original size, so the message was ignored.
  EXPECT_EQ(beforeInit, std::pair(514, 103));
}

TEST_F(MainDialogTest, EveryPaintDrawsFreshNoiseOnlyWhereItRepaints) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  // An area with no control on it, in client coordinates: between the etched line under the
  // group box and the help button, right of the footer link.
  const RECT area{340, 293, 460, 302};
  // Holds a single pixel until the first step replaces it; it lives out here because the second
  // step compares against it.
  platform::gdi::Surface before(1, 1, 0);
  // Takes the picture first and then invalidates the small area only. The repaint happens between
  // this step and the next.
  m_script.add([&](HWND dialog) {
    before = shown(dialog);
    ::InvalidateRect(dialog, &area, FALSE);
  });
  m_script.add([&](HWND dialog) {
    const platform::gdi::Surface after = shown(dialog);
    RECT frame;
    ::GetWindowRect(dialog, &frame);
    POINT origin{0, 0};
    ::ClientToScreen(dialog, &origin);
    // The pictures cover the whole window, frame and caption included, while the loops count in
    // client coordinates. The difference between the client origin and the window's corner
    // converts one into the other.
    const int dx = origin.x - frame.left, dy = origin.y - frame.top;
    int changedInside = 0, changedOutside = 0;
    CRect client;
    ::GetClientRect(dialog, &client);
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < client.right; ++x) {
        const bool differs = before.at(x + dx, y + dy) != after.at(x + dx, y + dy);
        // Right and bottom are exclusive, as in other RECTs, so the area counts 120 * 9 = 1080
        // pixels.
        const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        (inside ? changedInside : changedOutside) += differs;
      }
    }
    // More than 360 of the 1080 pixels must differ. Not all of them can be demanded, because two
    // draws of noise may agree at a pixel by chance.
    EXPECT_GT(changedInside, (area.right - area.left) * (area.bottom - area.top) / 3);
    // A single changed pixel elsewhere would mean that the paint reached beyond the invalidated
    // area.
    EXPECT_EQ(changedOutside, 0);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_F(MainDialogTest, LabelsDrawInTheirColoursWithNoBackgroundBox) {
  // Both states are needed because each shows a different one of the two state labels; the hidden
  // one has no pixels to examine.
  for (const bool blocked : {true, false}) {
    SCOPED_TRACE(blocked ? "blocked" : "not blocked");
    writeHosts(blocked ? BlockedHosts() : kPlainHosts);
    Script script;
    TestLintelDlg dlg(&script);
    routeIdleTo(script);
    script.add([&](HWND dialog) {
      const platform::gdi::Surface pixels = shown(dialog);
      RECT frame;
      ::GetWindowRect(dialog, &frame);
      // The rows have no type name of their own, so decltype(labels[0]) names it where the
      // conditional builds the second row.
      const struct {
        int id;
        COLORREF text;
      } labels[] = {{IDC_STATUS_CAPTION, RGB(32, 32, 32)},
                    blocked ? decltype(labels[0]){IDC_BLOCKED, RGB(255, 0, 0)}
                            : decltype(labels[0]){IDC_UNBLOCKED, RGB(0, 102, 255)}};
      for (const auto& l : labels) {
        // Window rectangles are in screen coordinates and the picture starts at the window's
        // corner, so the frame's left and top are subtracted on each lookup.
        RECT r;
        ::GetWindowRect(::GetDlgItem(dialog, l.id), &r);
        // Counts exact matches with the text colour. Smoothed edges of the letters blend into the
        // background and do not count, so the limit of 20 asks only for a solid core of text.
        int textPixels = 0;
        for (LONG y = r.top; y < r.bottom; ++y) {
          for (LONG x = r.left; x < r.right; ++x)
            textPixels += pixels.at(x - frame.left, y - frame.top) == uitest::Pixel(l.text);
        }
        EXPECT_GT(textPixels, 20) << l.id;
        // The label's top row lies above its letters: the noisy background shows there, where a
        // background box would be one flat colour.
        std::set<std::uint32_t> topRow;
        // Collects the distinct colours of the row: a flat box would give one, and more than four
        // are required.
        for (LONG x = r.left; x < r.right; ++x) topRow.insert(pixels.at(x - frame.left, r.top - frame.top));
        EXPECT_GT(topRow.size(), 4u) << l.id;
      }
      key(VK_ESCAPE, 0x1B);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.finished());
  }
}

TEST_F(MainDialogTest, MinimisedPaintErasesForTheIconAndDrawsIt) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) { ::SendMessageA(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
  m_script.add([&](HWND dialog) {
    ASSERT_TRUE(::IsIconic(dialog));
    // A mark: a background of one pixel stands in the dialog, so rendering a new one at any other
    // size would show in its width.
    dlg.m_dibBackground.Create(1, 1, 8);
    // Emptied just before the paint, so that the erase message found afterwards can only belong to
    // the minimised window's paint.
    dlg.received.clear();
    ::SendMessageA(dialog, WM_PAINT, 0, 0);
    EXPECT_NE(std::find(dlg.received.begin(), dlg.received.end(), WM_ICONERASEBKGND), dlg.received.end());
    // No background was rendered for the minimised window.
    EXPECT_EQ(dlg.m_dibBackground.Width(), 1);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(dialog, WM_QUERYDRAGICON, 0, 0)), dlg.m_hIcon);
    ::SendMessageA(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
  });
  m_script.add([&](HWND dialog) {
    EXPECT_FALSE(::IsIconic(dialog));
    // Restored: the whole dialog was painted again at its full size.
    CRect client;
    ::GetClientRect(dialog, &client);
    // The one-pixel mark is gone, which proves that the background was rendered anew after the
    // restore.
    EXPECT_EQ(dlg.m_dibBackground.Width(), client.Width());
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_F(MainDialogTest, SuccessfulEditsAskTheNameServiceCacheToForgetHostsAndItsFailureChangesNothing) {
  // A stand-in nscd first on PATH records each call, and answers as a running or a missing daemon.
  const std::string bin = m_root / "bin";
  std::filesystem::create_directory(bin);
  // Copied into a string at once, because the setenv that follows may invalidate the pointer
  // getenv returned. PATH is put back from this copy at the end.
  const std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  for (const int status : {0, 1}) {
    SCOPED_TRACE(status == 0 ? "nscd answers" : "nscd fails");
    // The script appends to this file, so what the previous pass recorded has to be cleared first.
    std::filesystem::remove(m_root / "calls");
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before it is made executable and run.
    std::ofstream(bin + "/nscd") << "#!/bin/sh\necho \"$@\" >> " << m_root.path() << "/calls\nexit " << status
                                 << "\n";
    // A newly written file is not executable, and the shell script could not be started without
    // this.
    std::filesystem::permissions(bin + "/nscd", std::filesystem::perms::owner_all);
    writeHosts(kPlainHosts);
    Script script;
    TestLintelDlg dlg(&script);
    routeIdleTo(script);
    std::vector<std::string> texts;
    // The first round blocks and the second unblocks, so the two successful edits cover both
    // commands.
    for (int i = 0; i < 2; ++i) {
      script.add([&](HWND dialog) { clickControl(dialog, IDOK); });
      script.add([&](HWND box) {
        texts.push_back(readMessageBox(box).text);
        key(VK_RETURN, '\r');
      });
    }
    // A failed edit leaves the cache alone.
    script.add([&](HWND dialog) {
      // The file is swapped for a folder while the dialog is open. The dialog is unblocked again
      // by now, so this click tries to block and fails.
      std::filesystem::remove(hostsPath());
      std::filesystem::create_directory(hostsPath());
      clickControl(dialog, IDOK);
    });
    script.add([&](HWND box) {
      texts.push_back(readMessageBox(box).text);
      key(VK_RETURN, '\r');
    });
    script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Clears the folder so that the next pass can write a file at the same path.
    std::filesystem::remove_all(hostsPath());
    EXPECT_EQ(texts, (std::vector<std::string>{kBlocked, kUnblocked, kBlockFailed}));
    std::ifstream in(m_root / "calls");
    std::ostringstream calls;
    calls << in.rdbuf();
    // Two calls for three edits: one for each success and none for the failed one. The same result
    // is expected in both passes, so an exit status of 1 changes neither the messages nor the
    // number of calls.
    EXPECT_EQ(calls.str(), "-i hosts\n-i hosts\n");
  }
  ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(MainDialogTest, HelpButtonOpensTheHelpPage) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) { clickControl(dialog, IDC_HELP_BUTTON); });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // An ASSERT, because the next line reads the first element and must not do so on an empty list.
  ASSERT_EQ(m_openedUrls.size(), 1u);
  EXPECT_EQ(m_openedUrls[0], "http://www.quenfort.com/corvane-blocker-tool.php");
}

// What the template says is what the dialog shows: the texts of its labels and links come from the
// program's resource script, and the links' tips show their texts once the pointer rests on them.
TEST_F(MainDialogTest, TemplateTextsAndTheLinksTipsAsShown) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    const struct {
      int id;
      const char* text;
    } texts[] = {{IDC_STATUS_CAPTION, "Current Corvane Status"},
                 {IDC_BLOCKED, "BLOCKED"},
                 {IDC_UNBLOCKED, "UNBLOCKED"},
                 {IDC_ABOUT_LINK, "About"},
                 {IDC_SHOW_HELP, "Show Help"},
                 {IDC_MORE_TOOLS, "Get 100+ Free Security Tools from Quenfort"},
                 {IDC_CLOSE_BUTTON, "Close"},
                 {IDC_UNBLOCK_BUTTON, "Unblock Corvane"}};
    // The texts of hidden controls can be read as well, so the two buttons that are not shown are
    // checked with the others.
    for (const auto& t : texts) EXPECT_EQ(textOf(::GetDlgItem(dialog, t.id)), t.text) << t.id;
    screen().moveMouse(centreOf(dialog, IDC_NEW_VERSION));
  });
  // Moves the display's clock on instead of waiting for the tip's delay. It has a step of its own
  // so that the pointer's move has been handled before the time passes.
  m_script.add([&](HWND) { screen().advanceTime(1000); });
  m_script.add([&](HWND dialog) {
    HWND tip = LinkPeek::Tip(dlg.m_linkNewVersion);
    EXPECT_TRUE(::IsWindowVisible(tip));
    EXPECT_EQ(textOf(tip), "Download New version of Corvane Blocker");
    // The first move onto the footer link ends the notice link's hover (it holds the capture
    // until the pointer leaves it); the next is the footer link's.
    moveOnto(dialog, IDC_MORE_TOOLS);
  });
  m_script.add([&](HWND) { screen().advanceTime(1000); });
  m_script.add([&](HWND) {
    HWND tip = LinkPeek::Tip(dlg.m_linkMoreTools);
    EXPECT_TRUE(::IsWindowVisible(tip));
    EXPECT_EQ(textOf(tip), "Get 100's of other Free Security Tools from Quenfort");
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The footer link opens the download page. The notice link is live from the start: before the
// update check has given it a text, the pointer over it is already the hand and a click opens the
// product page.
TEST_F(MainDialogTest, LinksOpenTheirPagesTheNoticeLinkWhileItsTextIsEmpty) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  // Looks the cursor up afresh at each call, since it changes as the pointer moves between the
  // steps.
  const auto cursor = [&](HWND dialog) { return screen().info(surfaceOf(dialog))->cursor; };
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(textOf(dlg.m_linkNewVersion), "");
    screen().moveMouse(centreOf(dialog, IDC_NEW_VERSION));
  });
  m_script.add([&](HWND dialog) {
    // Checked one step after the move, once the link has had the chance to set the cursor.
    EXPECT_EQ(cursor(dialog), platform::display::CursorShape::Hand);
    clickControl(dialog, IDC_NEW_VERSION);
  });
  m_script.add([&](HWND dialog) {
    // Away from the link, onto the dialog's face: the first move ends the link's hover, the next
    // finds the dialog's own cursor.
    screen().moveMouse(toScreen(dialog, {300, 150}));
    screen().moveMouse(toScreen(dialog, {301, 150}));
  });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(cursor(dialog), platform::display::CursorShape::Arrow);
    clickControl(dialog, IDC_MORE_TOOLS);
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  // In the order of the clicks: the notice link first, then the footer link. Being equal as a
  // whole also means that no other page was opened.
  EXPECT_EQ(m_openedUrls, (std::vector<std::string>{"http://www.quenfort.com/corvane-blocker-tool.php",
                                                    "http://www.quenfort.com/download.php"}));
}

// The window menu's Close and the hidden Close button (1024) both end the dialog as Cancel.
TEST_F(MainDialogTest, WindowMenuCloseAndTheHiddenCloseButtonEndItAsCancel) {
  // Written once for both passes, because neither way of closing may change the file; the check
  // after the loop covers the two together.
  writeHosts(kPlainHosts);
  for (const bool fromMenu : {true, false}) {
    SCOPED_TRACE(fromMenu ? "window menu" : "hidden button");
    Script script;
    TestLintelDlg dlg(&script);
    routeIdleTo(script);
    if (fromMenu) {
      script.add([&](HWND) {
        screen().keyDown(VK_MENU);
        key(VK_SPACE, ' ');
        screen().keyUp(VK_MENU);
      });
      script.add([&](HWND) { key('C', 'c'); });  // &Close
    } else {
      // The button is hidden, so its command is posted as if it had been clicked.
      script.add([&](HWND dialog) {
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_CLOSE_BUTTON)));
      });
    }
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.finished());
  }
  EXPECT_EQ(readHosts(), kPlainHosts);
}

// The action button's caption chooses the command without regard to case.
TEST_F(MainDialogTest, ACaptionDifferingOnlyInCaseStillBlocks) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  MessageBoxSeen seen;
  // Differs from the real caption in case only. An exact comparison would not recognise it as the
  // block command, and the success message expected below would not appear.
  m_script.add([&](HWND) { dlg.m_btnAction.SetWindowText("BLOCK corvane"); });
  clickActionAndAnswer(seen);
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(seen.text, kBlocked);
  EXPECT_EQ(readHosts(), BlockedHosts());
}

// The face is the Barrel shade at the client's size: the very picture the shade generator renders
// from the same seed, and what the screen shows where no control covers it.
TEST_F(MainDialogTest, FaceIsTheBarrelShadeOfTheClientArea) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    // The value itself does not matter, but the repaint and the comparison must use the same one:
    // the noise differs from paint to paint unless its seed is fixed.
    constexpr unsigned kSeed = 4242;
    RepaintSeeded(dialog, kSeed);
    CRect client;
    ::GetClientRect(dialog, &client);
    // The sizes are settled with ASSERTs before the pixels are compared, since a comparison of
    // pictures of different sizes would say nothing about the shade.
    ASSERT_EQ(dlg.m_dibBackground.Width(), client.Width());
    ASSERT_EQ(dlg.m_dibBackground.Height(), client.Height());
    const ShadeComparison barrel = CompareWithShade(dlg.m_dibBackground, Barrel, kSeed);
    EXPECT_TRUE(barrel.samePalette);
    EXPECT_EQ(barrel.differingPixels, 0);
  });
  // A step later, so that the seeded repaint has reached the screen. Here the displayed pixels are
  // compared with the dialog's own background, which the step before matched with the generator.
  m_script.add([&](HWND dialog) {
    // On the screen, between the etched line under the group box and the help button, right of the
    // footer link.
    EXPECT_EQ(shownUnlike(dialog, dlg.m_dibBackground, {340, 293, 460, 302}), 0);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The window as the template makes it: a minimize box but no maximize box and no sizing border,
// centred on the screen's work area, and a button of its own on the task bar.
TEST_F(MainDialogTest, WindowStylesComeFromTheProgramsTemplate) {
  writeHosts(kPlainHosts);
  // A null module means the running program itself, so the template read here is the one built
  // into it.
  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_CORVANEBLOCKER_DIALOG), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  // The extended template begins with a version and a signature of two bytes each and a help id of
  // four, which puts the extended style at byte 8 and the style at byte 12. The values are copied
  // out with memcpy, so no alignment of the resource data is assumed.
  const auto* header = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found)));
  DWORD templateExStyle = 0, templateStyle = 0;
  std::memcpy(&templateExStyle, header + 8, sizeof templateExStyle);  // DLGTEMPLATEEX: after version,
  std::memcpy(&templateStyle, header + 12, sizeof templateStyle);     // signature and help id
  EXPECT_EQ(templateStyle,
            static_cast<DWORD>(DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_VISIBLE |
                               WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_EQ(templateExStyle, static_cast<DWORD>(WS_EX_APPWINDOW));

  // Set before the dialog is created, because it is centred at that point. The area starts at 40,
  // which puts its middle at (40 + 1024) / 2 = 532; centring from the top of the screen would give
  // 512 and fail.
  screen().setWorkArea({0, 40, 1280, 1024});
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(dialog, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(dialog, GWL_EXSTYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP),
              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP);
    // Neither a maximize box nor a sizing border may be added on the way from the template to the
    // window.
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0u);
    // This one is not among the template's extended styles checked above; it follows from
    // DS_MODALFRAME when the window is created.
    EXPECT_NE(exStyle & WS_EX_DLGMODALFRAME, 0u);
    // The right edge is exclusive, so the hit test further down uses right - 1, the last column
    // that belongs to the window.
    RECT frame;
    ::GetWindowRect(dialog, &frame);
    // The middle of the work area is 1280 / 2 = 640. One pixel of tolerance allows for the
    // rounding when the window's size is odd.
    EXPECT_LE(std::abs((frame.left + frame.right) / 2 - 640), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - (40 + 1024) / 2), 1);
    // No sizing border: the edge answers as the plain border, not as a handle.
    EXPECT_EQ(
        ::SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(frame.right - 1, (frame.top + frame.bottom) / 2)),
        HTBORDER);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

}  // namespace
}  // namespace programtest
