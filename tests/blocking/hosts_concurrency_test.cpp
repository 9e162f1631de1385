// Two runs of the program at once, and another program that appends lines while removals run:
// no line that is not an entry may be lost, and no line may be spliced into another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/blocking/hosts_layouts.h"

namespace {

using hostslayout::IsEntry;
using hostslayout::Layout;
using hostslayout::Paths;

std::string OrdinaryLines(int count) {
  std::string text = "# hosts\n127.0.0.1\tlocalhost\n";
  for (int i = 0; i < count; ++i)
    text +=
        "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + " lan" + std::to_string(i) + "\n";
  return text;
}

pid_t StartChild(const std::function<bool()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  return child;
}

bool Succeeded(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file must hold the ordinary lines in their order, each once, and otherwise only entries,
// empty lines and the lines in `extra`, each of those exactly once.
std::string CheckLines(const std::string& text, const std::string& ordinary,
                       const std::vector<std::string>& extra) {
  const std::vector<std::string> expected = hostslayout::SplitLines(ordinary);
  std::map<std::string, int> wanted;
  for (const std::string& line : extra) wanted[line] = 0;
  std::size_t next = 0;
  for (const std::string& line : hostslayout::SplitLines(text)) {
    if (next < expected.size() && line == expected[next]) {
      ++next;
    } else if (auto it = wanted.find(line); it != wanted.end()) {
      if (++it->second > 1) return "twice: " + line;
    } else if (!line.empty() && !IsEntry(line)) {
      return "a line that was never written: " + line.substr(0, 200);
    }
  }
  if (next != expected.size()) return "lost: " + expected[next];
  for (const auto& [line, count] : wanted) {
    if (count == 0) return "lost: " + line;
  }
  return "";
}

class HostsConcurrency : public testing::TestWithParam<Layout> {};

// Entries spread through the file make every line after the first one move when they go, so a
// run that reads while another rewrites would see lines cut or spliced.
TEST_P(HostsConcurrency, TwoRunsAtOnceLoseNoLine) {
  Paths paths;
  const std::string ordinary = OrdinaryLines(20000);
  std::string scattered;
  int entry = 0;
  for (const std::string& line : hostslayout::SplitLines(ordinary)) {
    scattered += line + "\n";
    if (++entry % 1000 == 0) scattered += std::string(g_BlockList[(entry / 1000) % BLOCK_LIST_COUNT]) + "\n";
  }
  hostslayout::RunIn(GetParam(), paths, [&]() -> std::string {
    // Each run blocks and unblocks as the block command does; the second also unblocks alone.
    auto run = [&paths](bool alsoUnblock) {
      return [&paths, alsoUnblock] {
        CHostsFileEditor editor;
        paths.Use(editor);
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
          ok = editor.RemoveDNSFromFile() && ok;
          if (!alsoUnblock || i % 2 == 0) ok = editor.AddDnsToFile() && ok;
        }
        return ok;
      };
    };
    for (int round = 0; round < hostslayout::Repeats(6); ++round) {
      testsupport::WriteBytes(paths.hosts, scattered);
      const pid_t first = StartChild(run(false));
      const pid_t second = StartChild(run(true));
      const bool firstOk = Succeeded(first);
      const bool secondOk = Succeeded(second);
      if (!firstOk || !secondOk) return "round " + std::to_string(round) + ": a run reported a failure";
      if (std::string error = CheckLines(testsupport::ReadBytes(paths.hosts), ordinary, {}); !error.empty()) {
        return "round " + std::to_string(round) + ": " + error;
      }
    }
    return "";
  });
}

TEST_P(HostsConcurrency, LinesAnotherProgramAppendsDuringRemovalsStay) {
  Paths paths;
  const std::string ordinary = OrdinaryLines(2000);
  hostslayout::RunIn(GetParam(), paths, [&]() -> std::string {
    testsupport::WriteBytes(paths.hosts, ordinary + BlockListText());
    std::vector<std::string> appended;
    for (int i = 0; i < hostslayout::Repeats(10) * 40; ++i) {
      appended.push_back("198.18." + std::to_string(i / 250) + "." + std::to_string(i % 250) + " appended" +
                         std::to_string(i));
    }
    int stop[2];
    if (pipe(stop) != 0) return "no pipe";

    // Removals (each followed by blocking again) until the other program is done.
    const pid_t remover = StartChild([&] {
      close(stop[1]);
      CHostsFileEditor editor;
      paths.Use(editor);
      int removed = 0;
      for (pollfd p{stop[0], POLLIN, 0}; poll(&p, 1, 0) == 0; p.revents = 0) {
        removed += editor.RemoveDNSFromFile();
        editor.AddDnsToFile();
      }
      std::printf("%d removals went through while lines were appended\n", removed);
      std::fflush(stdout);
      return true;
    });
    close(stop[0]);
    // The other program: `echo line >> /etc/hosts`, with short pauses.
    const pid_t appender = StartChild([&] {
      for (std::size_t i = 0; i < appended.size(); ++i) {
        const int fd = open(paths.hosts.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const std::string line = appended[i] + "\n";
        if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        close(fd);
        usleep(static_cast<useconds_t>(200 + (i % 7) * 300));
      }
      return true;
    });
    const bool appendedAll = Succeeded(appender);
    close(stop[1]);
    Succeeded(remover);
    if (!appendedAll) return "the other program could not append";

    CHostsFileEditor editor;
    paths.Use(editor);
    if (!editor.RemoveDNSFromFile()) return "the last removal failed";
    const std::string text = testsupport::ReadBytes(paths.hosts);
    for (const std::string& line : hostslayout::SplitLines(text)) {
      if (IsEntry(line)) return "an entry stayed: " + line;
    }
    return CheckLines(text, ordinary, appended);
  });
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsConcurrency, testing::ValuesIn(hostslayout::kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
