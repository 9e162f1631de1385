// The hosts-file check and removal over arbitrary files, against a plain reading of the line rule:
// a line runs up to and with its line feed (or to the end of the file); its text is what comes
// before its first '#' or NUL byte, in lower case (ASCII); the removal drops exactly the lines
// whose text holds one of the entries of the block list, or of its IPv6 list at the text's start or
// after a space or a tab, and keeps every other byte, and the check
// answers "blocked" exactly when the text of some line holds the first entry. A CR is a byte like
// any other, and a line is judged whole however long it is.
//
// The file is the input behind a header of five bytes, which puts a run of one byte, up to three
// reads long, anywhere in it: lines longer than one read, split by the reads at every place, come
// from small inputs that way. With a run of length 0 the file is the rest of the input as it is.
// It is written as the hosts file in a folder of the fuzzer's own, which also holds the temporary
// folder and the system root; after each run the folder must hold nothing else.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "blocking/HostsFile.h"
#include "blocking/HostsFileEditor.h"
#include "fuzz/FuzzCheck.h"
#include "platform/win32/kernel/kernel_testing.h"

namespace {

struct Expected {
  bool blocked = false;
  std::string kept;
};

// The reference is not under test: its branches would only lead the fuzzer astray.
__attribute__((no_sanitize("coverage"))) Expected filter(std::string_view file) {
  Expected expected;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t feed = file.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? file.size() : feed + 1;
    const std::string_view line = file.substr(start, end - start);
    std::string text(line.substr(0, line.find_first_of(std::string_view("#\0", 2))));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    bool holdsEntry = false;
    for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
      if (text.find(g_BlockList[i]) != std::string::npos) {
        holdsEntry = true;
        if (i == 0) expected.blocked = true;
      }
      for (std::size_t at = text.find(g_BlockListIPv6[i]); at != std::string::npos;
           at = text.find(g_BlockListIPv6[i], at + 1)) {
        if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t') holdsEntry = true;
      }
    }
    if (!holdsEntry) expected.kept += line;
    start = end;
  }
  return expected;
}

// One read of the hosts file takes 4999 bytes of a line.
constexpr std::ptrdiff_t kReadSize = 4999;
constexpr std::size_t kHeaderSize = 5;

// The header: how many reads long the run is (0 to 3), how many bytes it differs from that (-128
// to 127), its byte, and where it goes (two bytes). Runs near a multiple of the read size make the
// reads split lines at every place near an entry.
std::string hostsFile(std::string_view input) {
  if (input.size() < kHeaderSize) return std::string(input);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  const std::ptrdiff_t length = std::max<std::ptrdiff_t>(0, byte(0) % 4 * kReadSize + byte(1) - 128);
  const char fill = input[2];
  const std::string_view rest = input.substr(kHeaderSize);
  const std::size_t at = (byte(3) | byte(4) << 8) % (rest.size() + 1);
  std::string file(rest.substr(0, at));
  file.append(static_cast<std::size_t>(length), fill);
  file.append(rest.substr(at));
  return file;
}

std::string g_folder;
std::string g_hostsPath;

// The harness's own file work goes straight through the system calls: stream and directory
// buffers would cost allocations of several pages on every run, which the sanitizer fills and the
// kernel maps afresh, and which took more time than the code under test.
void writeFile(const std::string& path, std::string_view content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0, "the hosts file is opened");
  while (!content.empty()) {
    const ssize_t written = write(fd, content.data(), content.size());
    FUZZ_CHECK(written > 0, "the hosts file is written");
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  FUZZ_CHECK(close(fd) == 0, "the hosts file is closed");
}

// Into `content`, whose room is kept from run to run.
void readFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0, "the hosts file is there after the removal");
  char buffer[1 << 14];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    FUZZ_CHECK(got > 0, "the hosts file is read");
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
}

// The names in `folder`, sorted, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0, "the folder is opened");
  alignas(8) char buffer[4096];
  for (long got; (got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) != 0;) {
    FUZZ_CHECK(got > 0, "the folder is read");
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      at += entry->d_reclen;
    }
  }
  close(fd);
  std::sort(names.begin(), names.end());
  return names;
}

void removeFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every edit syncs its files and folder to the disk; in memory that costs nothing, and the runs
  // go several times faster.
  std::error_code ec;
  const std::filesystem::path base = access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                   : std::filesystem::temp_directory_path(ec);
  std::string pattern = (base / "cb_fuzz_hosts.XXXXXX").string();
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "a folder of the fuzzer's own");
  g_folder = pattern;
  g_hostsPath = g_folder + "/hosts";
  std::filesystem::create_directory(g_folder + "/tmp");
  // The removal's temporary file goes to the temporary folder; this one is ours alone. So is the
  // system root, below which the edits keep their lock.
  setenv("TMPDIR", (g_folder + "/tmp/").c_str(), 1);
  std::filesystem::create_directory(g_folder + "/root");
  platform::kernel::SetSystemRootForTesting((g_folder + "/root").c_str());
  std::atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = hostsFile({reinterpret_cast<const char*>(data), size});
  writeFile(g_hostsPath, file);
  CHostsFileEditor editor;
  std::snprintf(editor.m_szHostsFile, sizeof editor.m_szHostsFile, "%s", g_hostsPath.c_str());

  const Expected expected = filter(file);
  FUZZ_CHECK((editor.CheckDNSInFile() != FALSE) == expected.blocked,
             "the check answers blocked exactly when a line holds the first entry");
  FUZZ_CHECK(editor.RemoveDNSFromFile() != FALSE, "the removal succeeds on any readable file");
  static std::string kept;
  readFile(g_hostsPath, kept);
  FUZZ_CHECK(kept == expected.kept, "the removal keeps exactly the lines without entries");
  FUZZ_CHECK((namesIn(g_folder) == std::vector<std::string>{"hosts", "root", "tmp"}) &&
                 namesIn(g_folder + "/tmp").empty(),
             "nothing is left beside the hosts file or in the temporary folder");
  return 0;
}
