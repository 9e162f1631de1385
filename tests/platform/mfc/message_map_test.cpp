// Command routing through message maps, without windows: the search runs from the most-derived
// map to its bases, the first matching entry wins, and _EX handlers can decline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/afxwin.h"

namespace {

// Calls OnCmdMsg directly and checks its return value, TRUE when an entry was found. The recorder
// classes also append a line to calls from each handler, which shows which entry was chosen.
constexpr UINT kShared = 100;
constexpr UINT kBaseOnly = 101;
constexpr UINT kUnmapped = 102;
constexpr UINT kRangeFirst = 200;

class Recorder : public CCmdTarget {
 public:
  std::vector<std::string> calls;
  // The default code 0 is the one ON_COMMAND entries are stored with; another code can match only
  // an ON_CONTROL entry.
  BOOL Route(UINT id, int code = 0) { return OnCmdMsg(id, code, nullptr, nullptr); }
};

class BaseTarget : public Recorder {
 protected:
  void OnSharedInBase() { calls.push_back("base:shared"); }
  void OnBaseOnly() { calls.push_back("base:only"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, Recorder)
  ON_COMMAND(kShared, &BaseTarget::OnSharedInBase)
  ON_COMMAND(kBaseOnly, &BaseTarget::OnBaseOnly)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
 protected:
  void OnSharedInDerived() { calls.push_back("derived:shared"); }
  void OnNotifyCode() { calls.push_back("derived:code5"); }
  DECLARE_MESSAGE_MAP()
};

// kBaseOnly is mapped here for code 5 only, so with code 0 the search passes this map and finds
// the entry of BaseTarget.
BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
  ON_COMMAND(kShared, &DerivedTarget::OnSharedInDerived)
  ON_CONTROL(5, kBaseOnly, &DerivedTarget::OnNotifyCode)
END_MESSAGE_MAP()

TEST(MessageMap, MostDerivedEntryWinsAndBasesAreSearchedNext) {
  DerivedTarget target;
  EXPECT_TRUE(target.Route(kShared));
  EXPECT_TRUE(target.Route(kBaseOnly));
  EXPECT_FALSE(target.Route(kUnmapped));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"derived:shared", "base:only"}));
}

TEST(MessageMap, NotificationCodeSelectsTheEntry) {
  DerivedTarget target;
  EXPECT_TRUE(target.Route(kBaseOnly, 5));
  // Both entries for kShared are for code 0, so code 5 finds none and no handler adds to calls.
  EXPECT_FALSE(target.Route(kShared, 5));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"derived:code5"}));
}

TEST(MessageMap, BaseObjectSeesOnlyItsOwnMap) {
  BaseTarget target;
  EXPECT_TRUE(target.Route(kShared));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"base:shared"}));
}

// The application's map routes ID_HELP to the framework's handler, as the program does it.
class HelpApp : public CWinApp {
 public:
  BOOL Route(UINT id) { return OnCmdMsg(id, 0, nullptr, nullptr); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST(MessageMap, ApplicationRoutesHelpCommandToTheFrameworkHandler) {
  HelpApp app;
  // Constructing the CWinApp object is enough to make it the one AfxGetApp returns.
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_TRUE(app.Route(ID_HELP));
  EXPECT_FALSE(app.Route(ID_HELP + 1));
}

}  // namespace
