#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/blocking/hosts_test_support.h"

using testsupport::ReadBytes;

namespace {

const std::string kEntry1 = g_BlockList[0];
// "127.0.0.1 userstream.corvane.com", 32 characters: what the removal keeps of one read for the
// next must hold all of it but its last byte.
const std::string kLongestEntry =
    *std::max_element(std::begin(g_BlockList), std::end(g_BlockList),
                      [](LPCSTR a, LPCSTR b) { return std::strlen(a) < std::strlen(b); });

struct TextCase {
  const char* name;
  std::string hosts;
  BOOL blocked;         // what the check answers
  std::string removed;  // the file after removal
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

const TextCase kTextCases[] = {
    {"Empty", "", FALSE, ""},
    {"EntryAmongOtherLines", "127.0.0.1 localhost\n" + kEntry1 + "\n10.0.0.2 nas\n", TRUE,
     "127.0.0.1 localhost\n10.0.0.2 nas\n"},
    {"Capitals", "a\n127.0.0.1 WWW.Corvane.COM\nb\n", TRUE, "a\nb\n"},
    {"TabOrTwoSpacesDoNotMatch", "127.0.0.1\twww.corvane.com\n127.0.0.1  www.corvane.com\n", FALSE,
     "127.0.0.1\twww.corvane.com\n127.0.0.1  www.corvane.com\n"},
    {"EntryOnlyInAComment", "10.0.0.2 nas # 127.0.0.1 www.corvane.com\n# " + kEntry1 + "\n", FALSE,
     "10.0.0.2 nas # 127.0.0.1 www.corvane.com\n# " + kEntry1 + "\n"},
    {"EntryBeforeAComment", kEntry1 + " # blocked\nb\n", TRUE, "b\n"},
    {"LineWithFurtherHostsGoesWhole", "127.0.0.1 api.corvane.com api.example.org\nb\n", FALSE, "b\n"},
    {"LongerHostNameGoes", "127.0.0.1 www.corvane.com.example.net\n", TRUE, ""},
    {"EntriesTwoToTwentyThreeWithoutTheFirst", "keep\n" + EntryLines(1), FALSE, "keep\n"},
    {"LastLineWithoutLineFeed", "10.0.0.2 nas\n" + kEntry1, TRUE, "10.0.0.2 nas\n"},
    {"CrLfLines", "a\r\n" + kEntry1 + "\r\nb\r\n", TRUE, "a\r\nb\r\n"},
    {"BytesComeThroughUnchanged", std::string("a\0b\n", 4) + "x\ry\n" + "\x80\xff\n" + "tail", FALSE,
     std::string("a\0b\n", 4) + "x\ry\n" + "\x80\xff\n" + "tail"},
    {"AppendedListAfterALineFeed", "h\n" + BlockListText(), TRUE, "h\n\n"},
    {"AppendedListAfterAnUnfinishedLine", "h" + BlockListText(), TRUE, "h\n"},
    // A lone CR ends no line: the entry and the host after it share one line, which goes whole.
    {"LoneCrEndsNoLine", kEntry1 + "\r10.0.0.2 nas\nb\n", TRUE, "b\n"},
    // Lines longer than the 4999 bytes one read gives are judged whole, wherever the entry lies.
    {"LongLineWithoutEntry", Repeat('x', 12000) + "\nb\n", FALSE, Repeat('x', 12000) + "\nb\n"},
    {"LongLastLineWithoutEntryOrLineFeed", "b\n" + Repeat('x', 7000), FALSE, "b\n" + Repeat('x', 7000)},
    {"EntryEndingAtTheBufferEnd", Repeat('x', 4999 - kEntry1.size()) + kEntry1 + "\nb\n", TRUE, "b\n"},
    {"EntryAcrossTheBufferEnd", Repeat('x', 4990) + kEntry1 + "\nb\n", TRUE, "b\n"},
    {"EntryPastTheBufferEnd", Repeat('x', 4999) + "z" + kEntry1 + "\nb\n", TRUE, "b\n"},
    {"EntryAcrossTheSecondBufferEnd", Repeat('x', 9990) + kEntry1 + Repeat('y', 3000) + "\nb\n", TRUE, "b\n"},
    {"LaterEntryAcrossTheBufferEnd", Repeat('x', 4990) + g_BlockList[5] + "\nb\n", FALSE, "b\n"},
    {"LongestEntryWithOnlyItsLastByteInTheNextRead",
     Repeat('x', 4999 - (kLongestEntry.size() - 1)) + kLongestEntry + "\nb\n", FALSE, "b\n"},
    {"EntryAcrossTheBufferEndWithCrLf", Repeat('x', 4980) + kEntry1 + "\r\nb\r\n", TRUE, "b\r\n"},
    {"EntryBeforeALongComment", kEntry1 + " # " + Repeat('c', 6000) + "\nb\n", TRUE, "b\n"},
    {"LongLastLineWithEntryAndNoLineFeed", "b\n" + Repeat('x', 6000) + kEntry1, TRUE, "b\n"},
    // A long zero-address line whose tail holds an entry goes whole; the next host stays apart.
    {"LongZeroLineWithAnEntryInItsTail", "0.0.0.0" + Repeat(' ', 6000) + kEntry1 + "\n10.0.0.2 nas\n", TRUE,
     "10.0.0.2 nas\n"},
    // A comment is a comment to the end of its line, however many reads the line takes.
    {"LongCommentWithAnEntryInItsTail", "# " + Repeat('c', 6000) + " " + kEntry1 + "\n10.0.0.2 nas\n", FALSE,
     "# " + Repeat('c', 6000) + " " + kEntry1 + "\n10.0.0.2 nas\n"},
    {"CommentAcrossTheBufferEnd", "#" + Repeat('c', 4988) + kEntry1 + "\nb\n", FALSE,
     "#" + Repeat('c', 4988) + kEntry1 + "\nb\n"},
    {"CommentStartingInTheSecondRead", Repeat('x', 5100) + "#" + kEntry1 + "\nb\n", FALSE,
     Repeat('x', 5100) + "#" + kEntry1 + "\nb\n"},
    // A lone CR where one read ends, and a CR LF split between two reads, stay as they were.
    {"LoneCrAtTheBufferEnd", Repeat('x', 4998) + "\ry\n" + kEntry1 + "\nb\n", TRUE,
     Repeat('x', 4998) + "\ry\nb\n"},
    {"CrLfSplitBetweenReads", Repeat('x', 4998) + "\r\n" + kEntry1 + "\r\nb\r\n", TRUE,
     Repeat('x', 4998) + "\r\nb\r\n"},
    // A large file is read through a buffer of 128 KiB: long lines that the buffer's end cuts, one
    // kept (read again from its start) and one that goes, and an entry line right after them.
    {"LongLinesAcrossTheStreamBufferEnd",
     Repeat('#', 130000) + "\n" + Repeat('x', 9000) + kEntry1 + Repeat('y', 200) + "\n" + kEntry1 + "\nb\n",
     TRUE, Repeat('#', 130000) + "\nb\n"},
    {"KeptLongLineAcrossTheStreamBufferEnd",
     Repeat('x', 125000) + "\n" + Repeat('z', 12000) + "\n" + kEntry1 + "\nb\n", TRUE,
     Repeat('x', 125000) + "\n" + Repeat('z', 12000) + "\nb\n"},
};

class HostsTextCases : public HostsFileTest, public testing::WithParamInterface<TextCase> {};

TEST_P(HostsTextCases, CheckAndRemove) {
  const TextCase& c = GetParam();
  WriteHosts(c.hosts);
  EXPECT_EQ(m_editor.CheckDNSInFile(), c.blocked);
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_EQ(Hosts(), c.removed);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsTextCases, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

using HostsEditor = HostsFileTest;

TEST_F(HostsEditor, AppendStartsTheListOnALineOfItsOwn) {
  struct Case {
    const char* before;
    const char* after;  // before the list
  };
  for (const Case& c : {Case{"a\n", "a\n"}, Case{"a", "a"}, Case{"", ""}}) {
    WriteHosts(c.before);
    EXPECT_EQ(m_editor.AddDnsToFile(), TRUE);
    EXPECT_EQ(Hosts(), c.after + BlockListText()) << c.before;
    EXPECT_EQ(m_editor.CheckDNSInFile(), TRUE);
  }
}

// Administrators and scripts add lines with `echo ... >> /etc/hosts`: such a line after the list
// starts a line of its own, and unblocking leaves it.
TEST_F(HostsEditor, ALineAppendedAfterBlockingStaysALineOfItsOwn) {
  WriteHosts("a\n");
  ASSERT_EQ(m_editor.AddDnsToFile(), TRUE);
  {
    std::ofstream out(m_hostsPath, std::ios::binary | std::ios::app);
    out << "198.51.100.7 late.lan\n";
  }
  EXPECT_EQ(Hosts(), "a\n" + BlockListText() + "198.51.100.7 late.lan\n");
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_EQ(Hosts(), "a\n\n198.51.100.7 late.lan\n");
}

// A disk that fills up part-way through the list: appending is all or nothing, so the file keeps
// no fragment of the list and the service does not count as blocked after a reported failure.
TEST_F(HostsEditor, AppendingToAFullDiskLeavesTheFileAsItWas) {
  const std::string small = m_dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  std::snprintf(m_editor.m_szHostsFile, sizeof m_editor.m_szHostsFile, "%s", (small + "/hosts").c_str());
  // The file ends 200 bytes short of a page, so the first part of the list still fits.
  const std::string before = "127.0.0.1 localhost\n" + Repeat('#', 4096 - 200 - 21 - 1) + "\n";
  const int code = testsupport::RunWithPrivateMounts([&] {
    CHILD_CHECK(testsupport::MountSmallTmpfs(small, 64 * 1024));
    testsupport::WriteBytes(small + "/hosts", before);
    CHILD_CHECK(testsupport::FillUp(small));
    CHILD_CHECK(m_editor.AddDnsToFile() == FALSE);
    CHILD_CHECK(ReadBytes(small + "/hosts") == before);
    CHILD_CHECK(m_editor.CheckDNSInFile() == FALSE);
    CHILD_CHECK(unlink((small + "/filler").c_str()) == 0);
    CHILD_CHECK(m_editor.AddDnsToFile() == TRUE);
    CHILD_CHECK(ReadBytes(small + "/hosts") == before + BlockListText());
    CHILD_CHECK((testsupport::NamesIn(small) == std::vector<std::string>{"hosts"}));
    return 0;
  });
  if (code == testsupport::kNoPrivateMounts)
    GTEST_SKIP() << "private mount namespaces are not permitted here";
  EXPECT_EQ(code, 0);
}

TEST_F(HostsEditor, MissingFile) {
  EXPECT_EQ(m_editor.CheckDNSInFile(), FALSE);
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), FALSE);
  EXPECT_FALSE(testsupport::StatOf(m_hostsPath));
  EXPECT_EQ(m_editor.AddDnsToFile(), TRUE);
  EXPECT_EQ(Hosts(), BlockListText());
}

TEST_F(HostsEditor, AFolderIsNoHostsFile) {
  ASSERT_EQ(mkdir(m_hostsPath.c_str(), 0755), 0);
  EXPECT_EQ(m_editor.CheckDNSInFile(), FALSE);
  EXPECT_EQ(m_editor.AddDnsToFile(), FALSE);
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), FALSE);
}

TEST_F(HostsEditor, BlockingKeepsOneListAndUnblockingGivesTheOtherLinesBack) {
  const std::string original =
      "# Static table lookup for hostnames.\n127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n\n"
      "192.168.1.10 nas.lan nas  # backup box\n10.1.1.1 corvane.example.com\n";
  WriteHosts(original);
  auto block = [this] {
    EXPECT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
    EXPECT_EQ(m_editor.AddDnsToFile(), TRUE);
  };
  block();
  EXPECT_EQ(Hosts(), original + BlockListText());
  // Each round keeps the empty line that ended the file before the list.
  block();
  EXPECT_EQ(Hosts(), original + "\n" + BlockListText());
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_EQ(Hosts(), original + "\n\n");
  EXPECT_EQ(m_editor.CheckDNSInFile(), FALSE);
}

TEST_F(HostsEditor, RemovalKeepsTheModeAndALinkedHostsFile) {
  const std::string real = m_dir / "real-hosts";
  testsupport::WriteBytes(real, "a\n" + kEntry1 + "\n", 0604);
  ASSERT_EQ(symlink(real.c_str(), m_hostsPath.c_str()), 0);
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_TRUE(S_ISLNK(testsupport::StatOf(m_hostsPath)->st_mode));
  EXPECT_EQ(ReadBytes(real), "a\n");
  EXPECT_EQ(testsupport::ModeOf(real), 0604u);
}

// Under a umask that takes every write bit, a temporary file could not be deleted once written.
TEST_F(HostsEditor, AStrictUmaskLeavesNothingBehind) {
  WriteHosts("a\n" + kEntry1 + "\n");
  const mode_t old = umask(0277);
  const BOOL removed = m_editor.RemoveDNSFromFile();
  const BOOL added = m_editor.AddDnsToFile();
  umask(old);
  EXPECT_EQ(removed, TRUE);
  EXPECT_EQ(added, TRUE);
  EXPECT_EQ(Hosts(), "a\n" + BlockListText());
  EXPECT_EQ(testsupport::ModeOf(m_hostsPath), 0644u);
  EXPECT_EQ(testsupport::NamesIn(m_tempFolder), std::vector<std::string>{});
  EXPECT_EQ(testsupport::NamesIn(m_dir.path()), (std::vector<std::string>{"hosts", "root", "tmp"}));
}

// Makes a folder whose name, with the separator GetTempPathA adds, is `length` characters long,
// below `folder`, and returns that name without the separator.
std::string MakeFolderOfLength(std::string folder, std::size_t length) {
  mkdir(folder.c_str(), 0700);
  while (folder.size() + 1 < length) {
    const std::size_t room = length - 1 - folder.size();  // the next "/" included
    folder += "/" + Repeat('t', room <= 201 ? room - 1 : 100);
    mkdir(folder.c_str(), 0700);
  }
  return folder;
}

// The temporary folder's name goes into a buffer of 512 characters, and the temporary file's path
// (the folder and "stmp_file_001") into another one: a folder of 498 characters leaves the path
// just room for its NUL. With one more, or a folder name that does not fit at all, the removal
// fails before it touches anything.
TEST_F(HostsEditor, TemporaryPathsAtTheEdgeOfTheirBuffers) {
  struct Case {
    std::size_t folderLength;  // with the separator
    BOOL removed;
  };
  for (const Case& c : {Case{498, TRUE}, Case{499, FALSE}, Case{511, FALSE}, Case{512, FALSE}}) {
    const std::string folder = MakeFolderOfLength(m_dir / "edge", c.folderLength);
    ASSERT_EQ(folder.size() + 1, c.folderLength);
    ASSERT_TRUE(testsupport::StatOf(folder)) << c.folderLength;
    testsupport::ScopedEnv tmpdir("TMPDIR", folder.c_str());
    WriteHosts("a\n" + kEntry1 + "\n");
    EXPECT_EQ(m_editor.RemoveDNSFromFile(), c.removed) << c.folderLength;
    EXPECT_EQ(Hosts(), c.removed ? "a\n" : "a\n" + kEntry1 + "\n") << c.folderLength;
  }
}

TEST_F(HostsEditor, APlantedTemporaryNameRedirectsNothing) {
  const std::string victim = m_dir / "victim";
  testsupport::WriteBytes(victim, "precious\n");
  ASSERT_EQ(symlink(victim.c_str(), (m_tempFolder + "/stmp_file_001").c_str()), 0);
  WriteHosts("a\n" + kEntry1 + "\n");
  EXPECT_EQ(m_editor.RemoveDNSFromFile(), TRUE);
  EXPECT_EQ(Hosts(), "a\n");
  EXPECT_EQ(ReadBytes(victim), "precious\n");
  EXPECT_EQ(testsupport::NamesIn(m_tempFolder), std::vector<std::string>{"stmp_file_001"});
}

}  // namespace
