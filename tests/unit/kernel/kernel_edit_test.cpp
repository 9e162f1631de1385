#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "tests/unit/kernel/test_support.h"

using testsupport::NamesIn;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

const std::string kOld = "127.0.0.1 localhost\n10.0.0.2 nas.lan\n";
const std::string kNew = "127.0.0.1 localhost\n";

// A stream holding `text`, written but not rewound, as a caller leaves it.
FILE* StreamWith(const TempDir& dir, const std::string& text) {
  FILE* fp = OpenNewTempFile((dir / "stmp_file_001").c_str());
  if (fp != nullptr) std::fputs(text.c_str(), fp);
  return fp;
}

}  // namespace

// The journal of a rewrite in place: the identity of its file in a fixed header, then the content.
std::string JournalFor(const std::string& path, const std::string& content) {
  const auto st = testsupport::StatOf(path);
  std::string header = "cb-journal " + std::to_string(st->st_dev) + " " + std::to_string(st->st_ino);
  header.resize(63, ' ');
  return header + "\n" + content;
}

// What a killed edit leaves behind is settled before anything reads the file: new content that was
// still being written goes (the file is whole), a journal is written into its file again, and a
// journal of another file (one that a bind mount elsewhere showed under this name) goes and
// changes nothing.
TEST(KernelEdit, BeginSettlesWhatAKilledEditLeft) {
  struct Case {
    const char* name;
    const char* leftName;
    bool ofThisFile;
    std::string hostsAfter;
  };
  const std::string mix = kNew + kOld.substr(kNew.size() - 4);
  for (const Case& c :
       {Case{"NewContent", ".hosts.cb-new", true, mix}, Case{"Journal", ".hosts.cb-journal", true, kNew},
        Case{"JournalOfAnotherFile", ".hosts.cb-journal", false, mix}}) {
    TempDir dir;
    WriteBytes(dir / "hosts", mix);
    WriteBytes(dir / "other", "");
    WriteBytes(dir / c.leftName, JournalFor(dir / (c.ofThisFile ? "hosts" : "other"), kNew), 0600);
    HANDLE edit = BeginFileEdit((dir / "hosts").c_str());
    ASSERT_NE(edit, nullptr) << c.name;
    EXPECT_EQ(ReadBytes(dir / "hosts"), c.hostsAfter) << c.name;
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"hosts", "other"})) << c.name;
    EXPECT_EQ(EndFileEdit(edit), TRUE);
  }
}

TEST(KernelEdit, ReplaceRefusesAFileThatChangedSinceTheEditBegan) {
  TempDir dir;
  WriteBytes(dir / "hosts", kOld);
  HANDLE edit = BeginFileEdit((dir / "hosts").c_str());
  ASSERT_NE(edit, nullptr);
  {
    std::FILE* other = std::fopen((dir / "hosts").c_str(), "a");
    std::fputs("10.0.0.3 late.lan\n", other);
    std::fclose(other);
  }
  FILE* content = StreamWith(dir, kNew);
  ASSERT_NE(content, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ReplaceFileEdit(edit, content), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_RETRY);
  EXPECT_EQ(EndFileEdit(edit), TRUE);
  EXPECT_EQ(ReadBytes(dir / "hosts"), kOld + "10.0.0.3 late.lan\n");

  // A new edit that reads the file as it is now goes through.
  edit = BeginFileEdit((dir / "hosts").c_str());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ReplaceFileEdit(edit, content), TRUE);
  EXPECT_EQ(EndFileEdit(edit), TRUE);
  std::fclose(content);
  EXPECT_EQ(ReadBytes(dir / "hosts"), kNew);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"hosts"});
}

TEST(KernelEdit, ReplaceRefusesAReadOnlyFileAndAppendCreatesAMissingOne) {
  TempDir dir;
  WriteBytes(dir / "hosts", kOld, 0444);
  HANDLE edit = BeginFileEdit((dir / "hosts").c_str());
  ASSERT_NE(edit, nullptr);
  FILE* content = StreamWith(dir, kNew);
  EXPECT_EQ(ReplaceFileEdit(edit, content), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(EndFileEdit(edit), TRUE);
  std::fclose(content);
  EXPECT_EQ(ReadBytes(dir / "hosts"), kOld);

  edit = BeginFileEdit((dir / "new-hosts").c_str());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(AppendFileEdit(edit, kNew.data(), static_cast<DWORD>(kNew.size())), TRUE);
  EXPECT_EQ(EndFileEdit(edit), TRUE);
  EXPECT_EQ(ReadBytes(dir / "new-hosts"), kNew);
  EXPECT_EQ(BeginFileEdit((dir / "missing/hosts").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// CopyFileA keeps them too: a rename would give the other names of the file the old content and
// the new file the folder's default label.
TEST(KernelEdit, CopyFileKeepsExtendedAttributesAndHardLinks) {
  TempDir dir;
  WriteBytes(dir / "hosts", kOld);
  WriteBytes(dir / "source", kNew);
  if (setxattr((dir / "hosts").c_str(), "user.cb_note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user. attributes";
  }
  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "hosts").c_str(), FALSE), TRUE);
  char value[8] = {};
  EXPECT_EQ(getxattr((dir / "hosts").c_str(), "user.cb_note", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");

  ASSERT_EQ(link((dir / "hosts").c_str(), (dir / "linked").c_str()), 0);
  WriteBytes(dir / "source", "10.0.0.9 other\n");
  ASSERT_EQ(CopyFileA((dir / "source").c_str(), (dir / "hosts").c_str(), FALSE), TRUE);
  EXPECT_EQ(ReadBytes(dir / "linked"), "10.0.0.9 other\n");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"hosts", "linked", "source"}));
}
