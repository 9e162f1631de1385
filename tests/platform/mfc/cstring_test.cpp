/*
 * Runs CString operations from a table and compares text and length, then checks searching,
 * comparing and conversion in separate tests. A table row holds a name, a callable that builds a
 * string and the expected text, and the parameterised fixture turns each row into one test. Two
 * small helpers wrap operations that change a string in place, so that a row can still be written
 * as one expression.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "platform/mfc/afxwin.h"

namespace {

// `run` is a callable, not a ready string, so the operation happens inside its own test and not
// while the static table is being built.
struct Case {
  const char* name;
  std::function<CString()> run;
  const char* expected;
};

// The change works on a local copy that is then returned by value. Whatever the operation itself
// returns, such as a count, is dropped; only the resulting text is compared.
CString mutated(const char* text, const std::function<void(CString&)>& change) {
  CString s(text);
  change(s);
  return s;
}

// Returns a local string by value, so the text also has to survive the end of the object that
// formatted it.
CString number(int n) {
  CString s;
  s.Format("%d", n);
  return s;
}

// Row names become test names and must stay distinct after every character other than a letter or
// digit has turned into '_'. Expected texts cannot hold an embedded zero, because their length is
// taken with strlen.
const Case kCases[] = {
    {"null pointer makes an empty string", [] { return CString(static_cast<LPCTSTR>(nullptr)); }, ""},
    {"repeated character", [] { return CString('x', 3); }, "xxx"},
    {"Left", [] { return CString("Corvane").Left(3); }, "Cor"},
    {"Left past the end takes all", [] { return CString("abc").Left(10); }, "abc"},
    {"Left of a negative count is empty", [] { return CString("abc").Left(-1); }, ""},
    {"Mid to the end", [] { return CString("Corvane").Mid(3); }, "vane"},
    {"Mid with count", [] { return CString("Corvane").Mid(1, 3); }, "orv"},
    {"Mid past the end is empty", [] { return CString("abc").Mid(7, 2); }, ""},
    {"Right", [] { return CString("Corvane").Right(4); }, "vane"},
    {"Right past the start takes all", [] { return CString("abc").Right(9); }, "abc"},
    {"Format with printf rules",
     [] {
       // %03d pads 7 to 007, and %% gives a single percent sign.
       CString s;
       s.Format("New Version %s is Available, %03d%%", "3.1", 7);
       return s;
     },
     "New Version 3.1 is Available, 007%"},
    {"Format with an empty argument keeps both spaces",
     [] {
       CString s;
       s.Format("Version %s is", "");
       return s;
     },
     "Version  is"},
    {"Format of a long text is not truncated",
     [] {
       CString s;
       // The result has 301 characters, and its last two are the end of the first argument and the
       // whole second one, so a cut anywhere would show. The temporary std::string lives until the
       // call has returned, which keeps its c_str() valid.
       s.Format("%s%s", std::string(300, 'a').c_str(), "b");
       return s.Right(2);
     },
     "ab"},
    {"AppendFormat", [] { return mutated("n=", [](CString& s) { s.AppendFormat("%d", 42); }); }, "n=42"},
    {"Replace every occurrence of a string",
     [] { return mutated("a-b-c", [](CString& s) { s.Replace("-", "--"); }); }, "a--b--c"},
    {"Replace with an empty text removes",
     [] { return mutated("127.0.0.1 host", [](CString& s) { s.Replace("127.0.0.1 ", ""); }); }, "host"},
    {"Replace a character", [] { return mutated("a.b.c", [](CString& s) { s.Replace('.', '/'); }); },
     "a/b/c"},
    {"Remove a character", [] { return mutated("a b c", [](CString& s) { s.Remove(' '); }); }, "abc"},
    {"MakeUpper", [] { return mutated("Block me_1", [](CString& s) { s.MakeUpper(); }); }, "BLOCK ME_1"},
    {"MakeLower", [] { return mutated("Block ME_1", [](CString& s) { s.MakeLower(); }); }, "block me_1"},
    {"Trim both ends", [] { return mutated(" \t 3.0 \r\n", [](CString& s) { s.Trim(); }); }, "3.0"},
    {"TrimLeft", [] { return mutated("  x ", [](CString& s) { s.TrimLeft(); }); }, "x "},
    {"TrimRight", [] { return mutated("  x ", [](CString& s) { s.TrimRight(); }); }, "  x"},
    {"TrimRight of a set", [] { return mutated("x.0;;", [](CString& s) { s.TrimRight(";"); }); }, "x.0"},
    {"Trim of a string of spaces only", [] { return mutated("   ", [](CString& s) { s.Trim(); }); }, ""},
    {"Insert", [] { return mutated("Corne", [](CString& s) { s.Insert(3, "va"); }); }, "Corvane"},
    {"Delete", [] { return mutated("Corvane", [](CString& s) { s.Delete(3, 2); }); }, "Corne"},
    {"operator + of string and literal", [] { return CString("Block ") + "Corvane"; }, "Block Corvane"},
    {"operator + of literal and string", [] { return "Un" + CString("block"); }, "Unblock"},
    {"operator += of a character", [] { return mutated("ab", [](CString& s) { s += 'c'; }); }, "abc"},
    {"GetBuffer then ReleaseBuffer(-1) takes the length up to the zero",
     [] {
       CString s;
       // The text is written directly into the buffer, 13 characters and a zero in the 256 asked
       // for. The string's own length does not follow until ReleaseBuffer is called.
       std::strcpy(s.GetBuffer(256), "Block Corvane");
       s.ReleaseBuffer();
       return s;
     },
     "Block Corvane"},
    {"ReleaseBuffer with a length cuts there",
     [] {
       CString s("abcdef");
       // Asking for 0 characters must not shorten the text: all six are still there, and
       // ReleaseBuffer(2) makes the cut.
       s.GetBuffer(0);
       s.ReleaseBuffer(2);
       return s;
     },
     "ab"},
    {"number formatting", [] { return number(-12); }, "-12"},
};

class CStringTable : public testing::TestWithParam<Case> {};

TEST_P(CStringTable, GivesTheDocumentedResult) {
  const CString result = GetParam().run();
  EXPECT_STREQ(static_cast<LPCTSTR>(result), GetParam().expected);
  // The text comparison stops at the first zero, so a wrong stored length would pass it; the
  // length is checked on its own.
  EXPECT_EQ(result.GetLength(), static_cast<int>(std::strlen(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(Operations, CStringTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // Test names may hold only letters, digits and underscores, so
                             // "TrimRight of a set" becomes TrimRight_of_a_set. The cast matters
                             // because isalnum is undefined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// `expected` counts from the beginning of the text, not from `start`: searching "aXbXc" from 2
// gives 3.
struct SearchCase {
  const char* text;
  const char* what;
  int start;
  int expected;
};

TEST(CString, FindReportsPositionOrMinusOne) {
  // The edge rows fix three rules: an empty search text is found at the start position, a missing
  // one gives -1, and a start past the end gives -1 instead of reading beyond the text.
  const SearchCase cases[] = {
      {"CorvaneBlocker <version>", "<version>", 0, 15},
      {"aXbXc", "X", 2, 3},
      {"aXbXc", "X", 4, -1},
      {"abc", "", 0, 0},
      {"abc", "d", 0, -1},
      {"abc", "c", 9, -1},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(CString(c.text).Find(c.what, c.start), c.expected) << c.text << " / " << c.what;
  }
  EXPECT_EQ(CString("a.b.c").Find('.'), 1);
  // The search starts on the 'b', so the dot at 1 is passed over.
  EXPECT_EQ(CString("a.b.c").Find('.', 2), 3);
  EXPECT_EQ(CString("a.b.c").ReverseFind('.'), 3);
  EXPECT_EQ(CString("abc").ReverseFind('z'), -1);
}

TEST(CString, CompareIsCaseSensitiveAndCompareNoCaseLowerCases) {
  // The results are compared as exactly -1, 0 or 1, so a raw difference of character codes would
  // fail even with the right sign. 'B' (0x42) sorts before 'b' (0x62), which gives the first row
  // its -1.
  struct {
    const char* a;
    const char* b;
    int compare;
    int compareNoCase;
  } const cases[] = {
      {"Block Corvane", "block corvane", -1, 0},
      {"abc", "abc", 0, 0},
      {"abd", "abc", 1, 1},
      // Lower-casing puts '_' (0x5F) below the letters, unlike an upper-casing compare.
      {"abc_", "ABCD", 1, -1},
      {"", "a", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CString(c.a).Compare(c.b), c.compare) << c.a << " vs " << c.b;
    EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.compareNoCase) << c.a << " vs " << c.b;
  }
}

TEST(CString, EqualityAndConversion) {
  const CString s("3.0");
  EXPECT_TRUE(s == "3.0");
  // With the literal on the left, a member operator of CString could not be chosen by itself; this
  // form has to work too.
  EXPECT_TRUE("3.0" == s);
  EXPECT_FALSE(s == CString("3.00"));
  EXPECT_TRUE(s != "3.1");
  EXPECT_STREQ(static_cast<LPCTSTR>(s), "3.0");
  EXPECT_TRUE(CString().IsEmpty());
  CString t("x");
  t.Empty();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(CString("abc").GetAt(1), 'b');
  // Index 5 lies even beyond the terminating zero at 3, and reading it still gives a zero
  // character.
  EXPECT_EQ(CString("abc")[5], '\0');
}

}  // namespace
