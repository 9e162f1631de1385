// Times the hosts-file operations on a large generated hosts file.
//   hosts_bench                          generate 500,000 lines in a temporary folder and run
//   hosts_bench --hosts_file=PATH        run on a copy of PATH's content kept at PATH
//   hosts_bench --write_hosts=PATH --lines=N   only write a generated file of N lines
//   hosts_bench --print_block_list       only print the block list, one entry a line
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocking/HostsFile.h"
#include "blocking/HostsFileEditor.h"
#include "platform/win32/kernel/kernel_testing.h"

namespace {

std::string g_hostsFile;

// A blocklist-style hosts file: mostly "0.0.0.0 host" lines, some loopback lines and comments,
// none of the service's entries, so the check reads to the end.
void WriteHosts(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "# generated hosts file\n127.0.0.1 localhost\n::1 localhost ip6-localhost\n";
  char line[128];
  for (long i = 0; i < lines; ++i) {
    if (i % 1000 == 0) {
      std::snprintf(line, sizeof line, "# block %ld\n", i / 1000);
    } else if (i % 50 == 0) {
      std::snprintf(line, sizeof line, "127.0.0.1 tracker%ld.example.net\n", i);
    } else {
      std::snprintf(line, sizeof line, "0.0.0.0 ads%ld.network%ld.example.com\n", i, i % 97);
    }
    out << line;
  }
}

void Use(CHostsFileEditor& editor) {
  std::snprintf(editor.m_szHostsFile, sizeof editor.m_szHostsFile, "%s", g_hostsFile.c_str());
}

void BM_CheckDNSInFile(benchmark::State& state) {
  CHostsFileEditor editor;
  Use(editor);
  for (auto _ : state) {
    if (editor.CheckDNSInFile()) state.SkipWithError("the generated file must not count as blocked");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(g_hostsFile)));
}

// Blocking and unblocking once; each round leaves one more empty line, which is negligible.
void BM_AddDnsToFileThenRemoveDNSFromFile(benchmark::State& state) {
  CHostsFileEditor editor;
  Use(editor);
  for (auto _ : state) {
    if (!editor.AddDnsToFile() || !editor.RemoveDNSFromFile()) state.SkipWithError("hosts operation failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(g_hostsFile)));
}

BENCHMARK(BM_CheckDNSInFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddDnsToFileThenRemoveDNSFromFile)->Unit(benchmark::kMillisecond);

bool TakeOption(std::vector<char*>& args, const char* name, std::string& value) {
  const std::size_t length = std::strlen(name);
  for (auto it = args.begin() + 1; it != args.end(); ++it) {
    if (std::strncmp(*it, name, length) == 0 && ((*it)[length] == '=' || (*it)[length] == '\0')) {
      value = (*it)[length] == '=' ? *it + length + 1 : "";
      args.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string value;
  if (TakeOption(args, "--print_block_list", value)) {
    for (LPCSTR entry : g_BlockList) std::printf("%s\n", entry);
    return 0;
  }
  std::string lines = "500000";
  TakeOption(args, "--lines", lines);
  if (TakeOption(args, "--write_hosts", value)) {
    WriteHosts(value, std::stol(lines));
    return 0;
  }

  std::string scratch;
  if (!TakeOption(args, "--hosts_file", g_hostsFile)) {
    char folder[] = "/tmp/hosts_bench.XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    scratch = folder;
    g_hostsFile = scratch + "/hosts";
    WriteHosts(g_hostsFile, std::stol(lines));
    setenv("TMPDIR", scratch.c_str(), 1);
  }

  // The edits keep their lock and journals below the system root: a folder beside the hosts file,
  // so that the benchmark leaves nothing on the machine and waits for no running program.
  const std::string root = std::filesystem::path(g_hostsFile).parent_path() / "hosts_bench_root";
  std::filesystem::create_directories(root);
  platform::kernel::SetSystemRootForTesting(root.c_str());

  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
  if (!scratch.empty()) std::filesystem::remove_all(scratch);
  return 0;
}
