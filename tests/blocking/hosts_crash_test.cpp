// A removal killed at a random moment, or just after the hosts file starts to change, must leave
// the old content or the new one once the program runs again, never a mix of the two, and nothing
// behind that piles up from run to run. The hosts file has 150,000 lines with entries spread
// through it, so that every line after the first entry moves when they go.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/blocking/hosts_layouts.h"

namespace {

using hostslayout::Layout;
using hostslayout::Paths;

enum class KillAt { RandomMoment, FileStartsToChange };

struct CrashCase {
  Layout layout;
  KillAt when;
};

void PrintTo(const CrashCase& c, std::ostream* os) {
  *os << c.layout.name << (c.when == KillAt::RandomMoment ? "/RandomMoment" : "/FileStartsToChange");
}

struct Contents {
  std::string old;    // blocked
  std::string fresh;  // after the removal
};

Contents MakeContents() {
  Contents c;
  c.old = "# hosts\n127.0.0.1\tlocalhost\n" + std::string(g_BlockList[0]) + "\n";
  c.fresh = "# hosts\n127.0.0.1\tlocalhost\n";
  char line[64];
  for (int i = 0; i < 150000; ++i) {
    std::snprintf(line, sizeof line, "10.%d.%d.%d host%d.example.lan\n", i >> 16, (i >> 8) & 255, i & 255, i);
    c.old += line;
    c.fresh += line;
    if (i % 6000 == 0) c.old += std::string(g_BlockList[1 + (i / 6000) % 22]) + "\n";
  }
  return c;
}

// Waits until the hosts file's name gets a new file (a rename) or its content is written.
bool WaitForChange(int inotify) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd p{inotify, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return false;
    const ssize_t got = read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_MODIFY) != 0 ||
          ((event->mask & IN_MOVED_TO) != 0 && std::strcmp(event->name, "hosts") == 0)) {
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

pid_t StartRemoval(const Paths& paths) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    CHostsFileEditor editor;
    paths.Use(editor);
    _exit(editor.RemoveDNSFromFile() ? 0 : 1);
  }
  return child;
}

// One removal that is killed; "" when the next run finds a whole content and nothing left over.
std::string KillOneRemoval(const Paths& paths, const Contents& contents, KillAt when, long delayUs, int& olds,
                           int& freshes) {
  testsupport::WriteBytes(paths.hosts, contents.old);
  const int inotify = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(inotify, paths.etc.c_str(), IN_MOVED_TO);
  inotify_add_watch(inotify, paths.hosts.c_str(), IN_MODIFY);

  const pid_t child = StartRemoval(paths);
  if (when == KillAt::RandomMoment) {
    usleep(static_cast<useconds_t>(delayUs));
  } else if (!WaitForChange(inotify)) {
    close(inotify);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return "the removal never changed the hosts file";
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(inotify);

  // The program runs again: its first look at the file completes or rolls back the edit.
  CHostsFileEditor next;
  paths.Use(next);
  const BOOL blocked = next.CheckDNSInFile();
  const std::string now = testsupport::ReadBytes(paths.hosts);
  if (now == contents.old && blocked) {
    ++olds;
  } else if (now == contents.fresh && !blocked) {
    ++freshes;
  } else {
    return "after a kill " + std::to_string(delayUs) + " us in: a mix of " + std::to_string(now.size()) +
           " bytes (old " + std::to_string(contents.old.size()) + ", new " +
           std::to_string(contents.fresh.size()) + "), check " + std::to_string(blocked);
  }
  if (testsupport::NamesIn(paths.etc) != std::vector<std::string>{"hosts"}) {
    std::string names;
    for (const std::string& name : testsupport::NamesIn(paths.etc)) names += " " + name;
    return "left beside the hosts file:" + names;
  }
  if (!testsupport::NamesIn(paths.tmp).empty())
    return "left in the temporary folder: " + testsupport::NamesIn(paths.tmp)[0];
  return "";
}

class HostsCrash : public testing::TestWithParam<CrashCase> {};

TEST_P(HostsCrash, TheNextRunFindsTheOldOrTheNewContentAndNothingLeftOver) {
  const CrashCase& c = GetParam();
  Paths paths;
  const Contents contents = MakeContents();
  hostslayout::RunIn(c.layout, paths, [&]() -> std::string {
    // How long a whole removal takes here, so that the random kills fall across all of it.
    testsupport::WriteBytes(paths.hosts, contents.old);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(StartRemoval(paths), &status, 0);
    const long wholeUs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "an uninterrupted removal failed";
    if (testsupport::ReadBytes(paths.hosts) != contents.fresh)
      return "an uninterrupted removal gave the wrong content";

    int olds = 0;
    int freshes = 0;
    unsigned seed = 7;
    const int runs = hostslayout::Repeats(10);
    for (int i = 0; i < runs; ++i) {
      const long delayUs = static_cast<long>(rand_r(&seed) % static_cast<unsigned>(wholeUs + 1));
      if (std::string error = KillOneRemoval(paths, contents, c.when, delayUs, olds, freshes);
          !error.empty()) {
        return "run " + std::to_string(i) + ": " + error;
      }
    }
    std::printf("%d kills (a whole removal takes %ld us): old content %d times, new content %d times\n", runs,
                wholeUs, olds, freshes);
    return "";
  });
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsCrash,
                         testing::Values(CrashCase{hostslayout::kLayouts[0], KillAt::RandomMoment},
                                         CrashCase{hostslayout::kLayouts[0], KillAt::FileStartsToChange},
                                         CrashCase{hostslayout::kLayouts[1], KillAt::RandomMoment},
                                         CrashCase{hostslayout::kLayouts[1], KillAt::FileStartsToChange}),
                         [](const testing::TestParamInfo<CrashCase>& info) {
                           return std::string(info.param.layout.name) +
                                  (info.param.when == KillAt::RandomMoment ? "_RandomMoment"
                                                                           : "_FileStartsToChange");
                         });

}  // namespace
