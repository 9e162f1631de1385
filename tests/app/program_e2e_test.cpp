// Corvane Blocker itself on a private Xvfb, driven with xdotool as a person would: the block
// command seen through the system resolver, its message boxes, a hosts file that cannot be
// written, the About box from the window menu and from the link, and the ways the program ends.
//
// Each program runs in a user, mount and network namespace of its own (unshare -rmn): /etc/hosts
// and /etc/nsswitch.conf are bind mounts of files in the test's folder, so `getent hosts`, run in
// the same namespaces through nsenter, reads what the program wrote and nothing else, and no
// request of the program can leave the machine. Run as root, the test first becomes nobody, so
// that the namespace's root cannot write anywhere on the real system either.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/HostsFile.h"
#include "platform/win32/gdi/surface.h"
#include "x_observer.h"
#include "x_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::optional<std::string>>;
using Answers = std::map<std::string, std::string>;  // name -> what getent printed, "-" for nothing
using Pixels = std::vector<std::uint32_t>;

constexpr char kMainTitle[] = "Corvane Blocker - www.quenfort.com";
constexpr char kMessageTitle[] = "Corvane Blocker";
constexpr char kAboutTitle[] = "About CorvaneBlocker";

// A desktop's hosts file: loopback and IPv6 lines, comments, LAN hosts, an entry that only looks
// like the service, and a commented-out block entry.
const char kHosts[] =
    "# /etc/hosts: static table lookup for host names\n"
    "127.0.0.1\tlocalhost\n"
    "127.0.1.1\tworkstation.home.lan workstation\n"
    "::1\tlocalhost ip6-localhost ip6-loopback\n"
    "ff02::1\tip6-allnodes\n"
    "ff02::2\tip6-allrouters\n"
    "\n"
    "# LAN\n"
    "192.168.1.1\trouter.home.lan router\n"
    "192.168.1.20\tnas.home.lan nas\t# backups\n"
    "# 127.0.0.1 www.corvane.com\n"
    "203.0.113.7\tcorvane.example.org\n";

// A LAN host written after an earlier block, which unblocking must keep.
const char kHostAfterTheList[] = "192.168.1.30\tprinter.home.lan printer\n";

const std::vector<std::string> kOtherNames = {
    "localhost",    "workstation", "ip6-localhost",       "ip6-allnodes",    "router",
    "nas.home.lan", "printer",     "corvane.example.org", "www.quenfort.com"};

std::vector<std::string> ServiceNames() {
  std::vector<std::string> names;
  for (LPCSTR entry : g_BlockList)
    names.push_back(std::string(entry).substr(std::string("127.0.0.1 ").size()));
  return names;
}

// The list as blocking wrote it before it also gave the names the IPv6 loopback address.
std::string BlockListLines() {
  std::string lines;
  for (LPCSTR entry : g_BlockList) lines += std::string(entry) + "\n";
  return lines;
}

// Runs inside the namespaces once private_etc.sh has put the test's hosts file and nsswitch.conf
// in place: notes the program's process id, then becomes the program.
const char kStartScript[] =
    "dir=$1; shift\n"
    "echo $$ > \"$dir/pid\"\n"
    "exec \"$@\"\n";

// One line per name: name=answer, the answer's lines joined with ';'.
const char kLookupScript[] =
    "for name; do\n"
    "  answer=$(getent hosts \"$name\" | tr -s ' \\t' ' ' | tr '\\n' ';')\n"
    "  echo \"$name=${answer:--}\"\n"
    "done\n";

// The dialog's frame as Windows 10 draws it and the layer copies it, in pixels at 96 DPI: a fixed
// frame of 3 pixels (SM_CXFIXEDFRAME) around the window, the 23-pixel caption (SM_CYCAPTION) above
// the client area, and the close box, 46 pixels wide, at the caption's right end. On a scaled
// screen each grows in proportion.
constexpr int kFrame = 3;
constexpr int kCaption = 23;
constexpr int kCloseBoxWidth = 46;
// The main dialog's client area at 96 DPI.
constexpr int kClientWidth = 515;
constexpr int kClientHeight = 346;

// Controls of the main dialog's template, in dialog units, and the template's client size.
struct DluRect {
  int x, y, cx, cy;
};
constexpr int kTemplateWidth = 343;
constexpr int kTemplateHeight = 213;
constexpr DluRect kActionButton{43, 137, 143, 30};
constexpr DluRect kStatusButton{228, 83, 96, 84};
constexpr DluRect kAboutLink{314, 53, 22, 10};

struct Point {
  int x = 0;
  int y = 0;
};
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

enum class Icon { None, Information, Error };

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 10s,
               std::chrono::milliseconds step = 20ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

// How many pixels differ between two looks of the same controls.
std::size_t Differences(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

bool Uniform(const platform::gdi::Surface& s) {
  return std::all_of(s.pixels.begin(), s.pixels.end(),
                     [&](std::uint32_t p) { return p == s.pixels.front(); });
}

class ProgramE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> probe = inNamespaces();
    probe.push_back("true");
    if (e2e::RunProcess(probe).exitStatus != 0) {
      GTEST_SKIP() << "unshare -rmn (user, mount and network namespaces) is not permitted here";
    }
    ASSERT_FALSE(m_server.display().empty()) << "Xvfb did not start";
    m_observer = std::make_unique<e2e::XObserver>(m_server.display());
    ASSERT_TRUE(m_observer->connected());
    m_program = m_dir.copyExecutable(CORVANE_BLOCKER);
    ASSERT_FALSE(m_program.empty());
    ASSERT_FALSE(m_dir.copyExecutable(CB_PRIVATE_ETC).empty());
    WriteFile(path("start.sh"), kStartScript);
    WriteFile(path("nsswitch.conf"), "hosts: files\n");
    for (const char* folder : {"tmp", "etc"}) {
      ASSERT_EQ(::mkdir(path(folder).c_str(), 0700), 0);
      giveToRunner(path(folder));
    }
    giveToRunner(m_dir.path());
    moveAway();
  }

  void TearDown() override {
    // Whatever a case left running goes before its folder and its server.
    m_app.reset();
  }

  std::string path(const std::string& name) const { return m_dir.path() + "/" + name; }

  // The desktop asks programs to draw at `dpi`: Xft.dpi in the server's resource database, which
  // stays while the observer keeps a connection open.
  void setScreenDpi(int dpi) {
    WriteFile(path("resources"), "Xft.dpi: " + std::to_string(dpi) + "\n");
    ASSERT_EQ(
        e2e::RunProcess({"xrdb", "-nocpp", "-merge", path("resources")}, Env{{"DISPLAY", m_server.display()}})
            .exitStatus,
        0);
    m_dpi = dpi;
  }
  // A length of the frame at 96 DPI, on this screen (MulDiv's rounding).
  int scaled(int lengthAt96) const { return (lengthAt96 * m_dpi + 48) / 96; }

  // The folder and the files the program writes belong to the user it runs as.
  void giveToRunner(const std::string& file) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0) << file;
    }
  }

  void writeHosts(const std::string& content) {
    WriteFile(path("hosts"), content);
    ::chmod(path("hosts").c_str(), 0644);
    giveToRunner(path("hosts"));
  }
  std::string hosts() const { return ReadFile(path("hosts")); }
  bool temporaryFolderEmpty() const { return std::filesystem::is_empty(path("tmp")); }

  // The command that runs what follows it in new namespaces, as nobody when the test is root.
  static std::vector<std::string> inNamespaces() {
    std::vector<std::string> args;
    if (::geteuid() == 0) {
      const std::string id = std::to_string(kNobody);
      args = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    args.insert(args.end(), {"unshare", "-rmn"});
    return args;
  }

  // Starts the program and waits until its main window is on the screen, painted.
  void start(bool readOnlyHosts = false) {
    std::vector<std::string> args = inNamespaces();
    args.insert(args.end(), {"sh", path("private_etc.sh"), m_dir.path(), readOnlyHosts ? "ro" : "rw", "sh",
                             path("start.sh"), m_dir.path(), m_program});
    std::filesystem::remove(path("pid"));
    m_app = std::make_unique<e2e::BackgroundProcess>(
        args, Env{{"DISPLAY", m_server.display()}, {"TMPDIR", path("tmp")}});
    ASSERT_TRUE(WaitUntil(
        [&] {
          m_window = m_observer->findWindow(kMainTitle);
          return (m_window && m_observer->viewable(m_window)) || !m_app->running();
        },
        20s));
    ASSERT_TRUE(m_app->running()) << "the program ended at start";
    // Nothing but the bare screen lies under the new window: it is painted once it shows more
    // than one colour.
    platform::gdi::Surface picture;
    ASSERT_TRUE(WaitUntil([&] { return stillPicture(m_window, picture) && !Uniform(picture); }))
        << "the main window was never painted";
    m_windowWidth = picture.width;
    m_windowHeight = picture.height;
    m_pid = std::stoi(ReadFile(path("pid")));
  }

  // What the system resolver answers inside the program's namespaces.
  Answers lookup() {
    std::vector<std::string> args = {"nsenter", "-t", std::to_string(m_pid), "-U",    "-m",
                                     "sh",      "-c", kLookupScript,         "lookup"};
    for (const auto& name : kOtherNames) args.push_back(name);
    for (const auto& name : ServiceNames()) args.push_back(name);
    const e2e::ProcessResult run = e2e::RunProcess(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    Answers answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) answers[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return answers;
  }

  // A control's rectangle in the window's pixels, 2 pixels inside its edges so that rounding of
  // the dialog units never takes in the noisy background around it.
  Box inWindow(const DluRect& r) const {
    const int frame = scaled(kFrame), caption = scaled(kCaption);
    const int clientWidth = m_windowWidth - 2 * frame;
    const int clientHeight = m_windowHeight - 2 * frame - caption;
    const auto x = [&](int dlu) { return frame + (dlu * clientWidth + kTemplateWidth / 2) / kTemplateWidth; };
    const auto y = [&](int dlu) {
      return frame + caption + (dlu * clientHeight + kTemplateHeight / 2) / kTemplateHeight;
    };
    return {x(r.x) + 2, y(r.y) + 2, x(r.x + r.cx) - 2, y(r.y + r.cy) - 2};
  }
  Point onScreen(Point p) const {
    const auto [x, y] = m_observer->position(m_window);
    return {x + p.x, y + p.y};
  }

  bool xdotool(const std::vector<std::string>& args) { return e2e::Xdotool(m_server.display(), args); }
  void moveTo(Point p) { EXPECT_TRUE(xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)})); }
  void moveAway() { moveTo({5, 5}); }
  void clickAt(Point p) {
    moveTo(p);
    EXPECT_TRUE(xdotool({"click", "1"}));
  }
  // A window manager takes the frame of a window that closed (the About box, a message box) off
  // the screen in its own time, and a click meanwhile lands on the frame: the click waits until
  // the pointer has come to the control with the main window under it.
  void clickControl(const DluRect& control) {
    const Point p = onScreen(inWindow(control).center());
    moveTo(p);
    EXPECT_TRUE(WaitUntil([&] {
      return m_observer->pointer() == std::pair{p.x, p.y} && m_observer->pointerOver(m_window);
    })) << "another window stays over the main window's control";
    EXPECT_TRUE(xdotool({"click", "1"}));
  }
  void key(const std::string& keys) { EXPECT_TRUE(xdotool({"key", keys})); }

  // A window's picture once it holds still: the same in two grabs 100 ms apart, with no tooltip or
  // menu mapped, since X gives a window's picture with whatever lies over it.
  bool stillPicture(unsigned long window, platform::gdi::Surface& out) {
    platform::gdi::Surface previous;
    return WaitUntil(
        [&] {
          if (m_observer->popups() != m_desktopPopups || !m_observer->capture(window, out)) {
            previous = {};
            return false;
          }
          const bool still = out.pixels == previous.pixels;
          previous = out;
          return still;
        },
        10s, 100ms);
  }

  // The action button and the status picture as the screen shows them, with the pointer away so
  // that neither shows its look under the mouse.
  Pixels look() {
    moveAway();
    platform::gdi::Surface shot;
    EXPECT_TRUE(stillPicture(m_window, shot));
    Pixels pixels;
    for (const DluRect& control : {kActionButton, kStatusButton}) {
      const Box b = inWindow(control);
      for (int y = b.top; y < std::min(b.bottom, shot.height); ++y) {
        for (int x = b.left; x < std::min(b.right, shot.width); ++x) pixels.push_back(shot.at(x, y));
      }
    }
    return pixels;
  }

  void shoot(unsigned long window, const std::string& name) {
    const std::string file = std::string(SCREENSHOT_DIR) + name;
    EXPECT_TRUE(m_observer->screenshot(window, file));
    std::printf("screenshot: %s\n", file.c_str());
  }

  unsigned long shownWindow(const char* title) {
    const unsigned long window = m_observer->findWindow(title);
    return window && m_observer->viewable(window) ? window : 0;
  }
  bool waitForWindow(const char* title, unsigned long& window) {
    return WaitUntil([&] { return (window = shownWindow(title)) != 0; });
  }
  bool waitForNoWindow(const char* title) {
    return WaitUntil([&] { return shownWindow(title) == 0; });
  }

  // Tells the message box icons apart by their colour: the error icon is a red disc, the
  // information icon a blue one. Only the box's left strip below its caption is looked at, where
  // the icon is and no button is.
  static Icon IconOf(const platform::gdi::Surface& box) {
    int red = 0, blue = 0;
    for (int y = 30; y < box.height; ++y) {
      for (int x = 0; x < std::min(box.width, 80); ++x) {
        const std::uint32_t p = box.at(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        red += r > 180 && g < 90 && b < 90;
        blue += b > 150 && r < 90;
      }
    }
    if (red > 200 && blue < 20) return Icon::Error;
    if (blue > 200 && red < 20) return Icon::Information;
    return Icon::None;
  }

  // Until a new window paints itself, X shows in its place what lies under it. A message box has
  // many wide rows of one light colour (around its text, its footer), which the shaded dialog under
  // it never has; its picture counts once it has them.
  static bool PaintedMessageBox(const platform::gdi::Surface& box) {
    int plainRows = 0;
    for (int y = 30; y < box.height; ++y) {
      const std::uint32_t first = box.at(2, y);
      bool plain = (first & 0xFF) > 200 && ((first >> 8) & 0xFF) > 200 && ((first >> 16) & 0xFF) > 200;
      for (int x = 2; plain && x < box.width - 2; ++x) plain = box.at(x, y) == first;
      plainRows += plain;
    }
    return plainRows >= 20;
  }

  // Waits for the command's message box, checks its icon, keeps a picture of it and answers it
  // with Enter.
  void answerMessageBox(Icon expected, const std::string& screenshot) {
    unsigned long box = 0;
    ASSERT_TRUE(waitForWindow(kMessageTitle, box)) << "no message box";
    platform::gdi::Surface picture;
    ASSERT_TRUE(WaitUntil([&] { return stillPicture(box, picture) && PaintedMessageBox(picture); }))
        << "the message box was never painted";
    EXPECT_EQ(IconOf(picture), expected);
    shoot(box, screenshot);
    key("Return");
    EXPECT_TRUE(waitForNoWindow(kMessageTitle)) << "Enter did not close the message box";
  }

  bool endedWith(int status) {
    const auto exit = m_app->wait(10s);
    return exit && *exit == status;
  }

  static constexpr uid_t kNobody = 65534;
  e2e::XvfbServer m_server{1600, 1200};  // room for the window at 192 DPI
  std::unique_ptr<e2e::XObserver> m_observer;
  e2e::SharedTempDir m_dir;
  std::string m_program;
  std::unique_ptr<e2e::BackgroundProcess> m_app;
  unsigned long m_window = 0;
  int m_windowWidth = 0;
  int m_windowHeight = 0;
  pid_t m_pid = 0;
  int m_dpi = 96;
  // Override-redirect windows of the desktop's own (openbox keeps one), which are no menu or tip.
  std::vector<unsigned long> m_desktopPopups;
};

void ExpectOthersAsBefore(const Answers& now, const Answers& before) {
  for (const auto& name : kOtherNames) EXPECT_EQ(now.at(name), before.at(name)) << name;
}

TEST_F(ProgramE2eTest, AClickBlocksTheServiceForTheResolverAndTheWindowThenOffersUnblock) {
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(start());
  const Answers before = lookup();
  for (const auto& name : ServiceNames()) ASSERT_EQ(before.at(name), "-") << name;
  EXPECT_NE(before.at("nas.home.lan"), "-");
  const Pixels unblockedLook = look();
  shoot(m_window, "program_main_unblocked.png");

  clickControl(kActionButton);
  ASSERT_NO_FATAL_FAILURE(answerMessageBox(Icon::Information, "program_message_blocked.png"));

  // getent hosts asks for IPv6 addresses first: blocking gives every name ::1 too.
  const Answers blocked = lookup();
  for (const auto& name : ServiceNames()) EXPECT_EQ(blocked.at(name), "::1 " + name + ";") << name;
  ExpectOthersAsBefore(blocked, before);
  EXPECT_TRUE(temporaryFolderEmpty());
  const Pixels blockedLook = look();
  EXPECT_GT(Differences(blockedLook, unblockedLook), 0u) << "the window still shows the unblocked state";
  shoot(m_window, "program_main_blocked.png");
  key("Escape");
  ASSERT_TRUE(endedWith(0));

  // A program started on the blocked file reads its state from the file and offers
  // "Unblock Corvane": the window that blocked it must look the same.
  ASSERT_NO_FATAL_FAILURE(start());
  const std::size_t differences = Differences(look(), blockedLook);
  EXPECT_EQ(differences, 0u) << "the window after blocking differs from one that starts blocked";
  if (differences) shoot(m_window, "program_main_started_blocked.png");
}

TEST_F(ProgramE2eTest, AClickUnblocksAServiceBlockedBeforeAndKeepsTheOtherNames) {
  writeHosts(std::string(kHosts) + "\n" + BlockListLines() + kHostAfterTheList);
  ASSERT_NO_FATAL_FAILURE(start());
  const Answers before = lookup();
  for (const auto& name : ServiceNames()) ASSERT_EQ(before.at(name), "127.0.0.1 " + name + ";") << name;
  EXPECT_NE(before.at("printer"), "-");
  const Pixels blockedLook = look();

  clickControl(kActionButton);
  ASSERT_NO_FATAL_FAILURE(answerMessageBox(Icon::Information, "program_message_unblocked.png"));

  const Answers unblocked = lookup();
  for (const auto& name : ServiceNames()) EXPECT_EQ(unblocked.at(name), "-") << name;
  ExpectOthersAsBefore(unblocked, before);
  EXPECT_TRUE(temporaryFolderEmpty());
  EXPECT_GT(Differences(look(), blockedLook), 0u) << "the window still shows the blocked state";

  // The window now offers blocking again: a second click blocks.
  clickControl(kActionButton);
  ASSERT_NO_FATAL_FAILURE(answerMessageBox(Icon::Information, "program_message_blocked_again.png"));
  const Answers again = lookup();
  for (const auto& name : ServiceNames()) EXPECT_EQ(again.at(name), "::1 " + name + ";") << name;
  ExpectOthersAsBefore(again, before);
}

TEST_F(ProgramE2eTest, AHostsFileThatCannotBeWrittenShowsTheFailureAndChangesNothing) {
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(start(/*readOnlyHosts=*/true));
  const Answers before = lookup();
  const Pixels unblockedLook = look();

  clickControl(kActionButton);
  ASSERT_NO_FATAL_FAILURE(answerMessageBox(Icon::Error, "program_message_failed.png"));

  EXPECT_EQ(hosts(), kHosts);
  EXPECT_EQ(lookup(), before);
  EXPECT_TRUE(temporaryFolderEmpty());
  EXPECT_EQ(Differences(look(), unblockedLook), 0u) << "a failed command changed the window";
  EXPECT_TRUE(m_app->running());
}

TEST_F(ProgramE2eTest, TheAboutBoxOpensFromTheWindowMenuAndFromTheLinkAndClosesWithEscape) {
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(shownWindow(kAboutTitle), 0u);

  key("alt+space");
  ASSERT_TRUE(WaitUntil([&] { return m_observer->popups().size() == 1; })) << "no window menu";
  // "About Corvane Blocker..." is the menu's last entry: a click a few pixels above its bottom.
  const unsigned long menu = m_observer->popups().front();
  platform::gdi::Surface menuPixels;
  ASSERT_TRUE(m_observer->capture(menu, menuPixels));
  const auto [menuX, menuY] = m_observer->position(menu);
  clickAt({menuX + menuPixels.width / 2, menuY + menuPixels.height - 10});
  unsigned long about = 0;
  ASSERT_TRUE(waitForWindow(kAboutTitle, about)) << "the window menu's last entry opened no About box";
  EXPECT_TRUE(m_observer->popups().empty()) << "the menu stayed open";
  moveAway();
  platform::gdi::Surface aboutPixels;
  EXPECT_TRUE(stillPicture(about, aboutPixels));
  shoot(about, "program_about.png");
  key("Escape");
  EXPECT_TRUE(waitForNoWindow(kAboutTitle)) << "Escape did not close the About box";
  EXPECT_TRUE(m_app->running()) << "Escape in the About box ended the program";

  clickControl(kAboutLink);
  EXPECT_TRUE(waitForWindow(kAboutTitle, about)) << "the About link opened no About box";
  key("Escape");
  EXPECT_TRUE(waitForNoWindow(kAboutTitle));
  EXPECT_TRUE(m_app->running());
}

enum class Ending { EscapeKey, CloseBox };

void PrintTo(Ending ending, std::ostream* out) {
  *out << (ending == Ending::EscapeKey ? "Escape" : "close box");
}

class ProgramEndingTest : public ProgramE2eTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProgramEndingTest, EndsTheProgramWithStatusZero) {
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(start());
  if (GetParam() == Ending::EscapeKey) {
    key("Escape");
  } else {
    clickAt(onScreen({m_windowWidth - scaled(kFrame + kCloseBoxWidth / 2), scaled(kFrame + kCaption / 2)}));
  }
  EXPECT_TRUE(endedWith(0));
  EXPECT_EQ(shownWindow(kMainTitle), 0u);
  EXPECT_EQ(hosts(), kHosts);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEndingTest, ::testing::Values(Ending::EscapeKey, Ending::CloseBox),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return info.param == Ending::EscapeKey ? std::string("EscapeKey")
                                                                  : std::string("CloseBox");
                         });

// On a screen of 144 or 192 DPI the window, its frame, its message box and its About box grow with
// the screen, and the program works as on any other.
class ProgramOnScaledScreenTest : public ProgramE2eTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramOnScaledScreenTest, TheWindowGrowsWithTheScreenAndAClickStillBlocks) {
  const std::string dpi = std::to_string(GetParam()) + "dpi";
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(setScreenDpi(GetParam()));
  ASSERT_NO_FATAL_FAILURE(start());
  const double scale = GetParam() / 96.0;
  EXPECT_NEAR(m_windowWidth - 2 * scaled(kFrame), kClientWidth * scale, 2.0);
  // Heights follow the font's cell height, which rounds to whole pixels: in proportion within 5%.
  EXPECT_NEAR(m_windowHeight - 2 * scaled(kFrame) - scaled(kCaption), kClientHeight * scale,
              kClientHeight * scale * 0.05);
  shoot(m_window, "program_main_" + dpi + ".png");

  clickControl(kActionButton);
  ASSERT_NO_FATAL_FAILURE(answerMessageBox(Icon::Information, "program_message_" + dpi + ".png"));
  const Answers blocked = lookup();
  for (const auto& name : ServiceNames()) EXPECT_EQ(blocked.at(name), "::1 " + name + ";") << name;

  clickControl(kAboutLink);
  unsigned long about = 0;
  ASSERT_TRUE(waitForWindow(kAboutTitle, about)) << "the About link opened no About box";
  moveAway();
  platform::gdi::Surface aboutPixels;
  EXPECT_TRUE(stillPicture(about, aboutPixels));
  EXPECT_NEAR(aboutPixels.width, 368.0 * scale, 0.05 * 368 * scale);  // 368 pixels wide at 96 DPI
  shoot(about, "program_about_" + dpi + ".png");
  key("Escape");
  EXPECT_TRUE(waitForNoWindow(kAboutTitle));
  key("Escape");
  EXPECT_TRUE(endedWith(0));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramOnScaledScreenTest, ::testing::Values(144, 192),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "dpi";
                         });

// The program under no window manager and under openbox: what the desktop is told of its windows
// and the keyboard cues follow one rule on both.
class ProgramOnDesktopTest : public ProgramE2eTest, public ::testing::WithParamInterface<e2e::Desktop> {
 protected:
  void SetUp() override {
    ProgramE2eTest::SetUp();
    if (IsSkipped() || HasFatalFailure() || !GetParam().openbox) return;
    m_windowManager =
        e2e::StartOpenbox(m_server.display(), [&] { return m_observer->windowManagerRunning(); });
    ASSERT_TRUE(m_windowManager) << "openbox did not start";
    m_desktopPopups = m_observer->popups();
  }
  void TearDown() override {
    ProgramE2eTest::TearDown();
    m_windowManager.reset();
  }

  // The window's picture with the pointer away from it, once it holds still.
  platform::gdi::Surface stillLook() {
    moveAway();
    platform::gdi::Surface shot;
    EXPECT_TRUE(stillPicture(m_window, shot));
    return shot;
  }
  // Rows of the dotted focus frame: runs of at least 20 pixels alternating between the exact
  // button shadow and highlight colours, which the noisy faces and backgrounds never give.
  static int DottedRuns(const platform::gdi::Surface& shot) {
    constexpr std::uint32_t kShadow = 0xA0A0A0, kHighlight = 0xFFFFFF;
    int runs = 0;
    for (int y = 0; y < shot.height; ++y) {
      int run = 0;
      for (int x = 0; x + 1 < shot.width; ++x) {
        const std::uint32_t p = shot.at(x, y) & 0xFFFFFF, next = shot.at(x + 1, y) & 0xFFFFFF;
        const bool alternates = (p == kShadow && next == kHighlight) || (p == kHighlight && next == kShadow);
        run = alternates ? run + 1 : 0;
        runs += run == 20;
      }
    }
    return runs;
  }
  // The sizes of the pictures in _NET_WM_ICON, smallest first.
  std::vector<std::pair<long, long>> iconSizes(unsigned long window) {
    const std::vector<long> icon = m_observer->longs(window, "_NET_WM_ICON");
    std::vector<std::pair<long, long>> sizes;
    for (std::size_t at = 0; at + 2 <= icon.size();) {
      const long width = icon[at], height = icon[at + 1];
      if (width <= 0 || height <= 0) break;
      sizes.emplace_back(width, height);
      at += 2 + static_cast<std::size_t>(width * height);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
  }
  // The sizes the program's icon file holds (a size byte of 0 is 256 pixels).
  static std::vector<std::pair<long, long>> IconFileSizes() {
    const std::string ico = ReadFile(APP_ICON);
    std::vector<std::pair<long, long>> sizes;
    if (ico.size() < 6) return sizes;
    const std::size_t count = static_cast<unsigned char>(ico[4]) | (static_cast<unsigned char>(ico[5]) << 8);
    for (std::size_t i = 0; i < count && 6 + (i + 1) * 16 <= ico.size(); ++i) {
      const auto side = [&](std::size_t at) {
        return static_cast<unsigned char>(ico[at]) == 0 ? 256L : static_cast<unsigned char>(ico[at]);
      };
      sizes.emplace_back(side(6 + i * 16), side(6 + i * 16 + 1));
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
  }
  static unsigned long TransientFor(e2e::XObserver& observer, unsigned long window) {
    const std::vector<long> owner = observer.longs(window, "WM_TRANSIENT_FOR");
    return owner.empty() ? 0 : static_cast<unsigned long>(owner.front());
  }

  std::unique_ptr<e2e::BackgroundProcess> m_windowManager;
};

// No frame at start, none after a click on a button, one once Tab is pressed.
TEST_P(ProgramOnDesktopTest, TheFocusFrameShowsOnlyOnceTheKeyboardIsUsed) {
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string desktop = GetParam().name;
  platform::gdi::Surface shot = stillLook();
  EXPECT_EQ(DottedRuns(shot), 0) << "a focus frame at start";
  shoot(m_window, "program_cues_start_" + desktop + ".png");
  // The status picture is a button that changes nothing when clicked; the click gives it the focus.
  clickControl(kStatusButton);
  shot = stillLook();
  EXPECT_EQ(DottedRuns(shot), 0) << "a focus frame after a click";
  key("Tab");
  ASSERT_TRUE(WaitUntil([&] { return DottedRuns(stillLook()) > 0; })) << "no focus frame after Tab";
  shoot(m_window, "program_cues_tab_" + desktop + ".png");
}

// The About box and the message boxes are owned by the main window (WM_TRANSIENT_FOR), the main
// window names its machine beside its process, and its icon comes in every size the program has.
TEST_P(ProgramOnDesktopTest, OwnedWindowsNameTheirOwnerAndTheIconComesInEverySize) {
  writeHosts(kHosts);
  ASSERT_NO_FATAL_FAILURE(start());
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::vector<unsigned char> machine = m_observer->bytes(m_window, "WM_CLIENT_MACHINE");
  EXPECT_EQ(std::string(machine.begin(), machine.end()), host);
  EXPECT_FALSE(m_observer->longs(m_window, "_NET_WM_PID").empty());
  const auto sizes = iconSizes(m_window);
  EXPECT_GT(sizes.size(), 1u);
  EXPECT_EQ(sizes, IconFileSizes());
  EXPECT_EQ(TransientFor(*m_observer, m_window), 0u);

  clickControl(kAboutLink);
  unsigned long about = 0;
  ASSERT_TRUE(waitForWindow(kAboutTitle, about)) << "the About link opened no About box";
  EXPECT_EQ(TransientFor(*m_observer, about), m_window);
  key("Escape");
  EXPECT_TRUE(waitForNoWindow(kAboutTitle));

  clickControl(kActionButton);
  unsigned long box = 0;
  ASSERT_TRUE(waitForWindow(kMessageTitle, box)) << "no message box";
  EXPECT_EQ(TransientFor(*m_observer, box), m_window);
  key("Return");
  EXPECT_TRUE(waitForNoWindow(kMessageTitle));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProgramOnDesktopTest,
                         ::testing::Values(e2e::kNoWindowManager, e2e::kOpenbox),
                         [](const ::testing::TestParamInfo<e2e::Desktop>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
