#include "blocking/HostsFileEditor.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "blocking/HostsFile.h"

namespace {

const int LINE_BUFFER_SIZE = 5000;

// The stream buffer of the hosts file and the temporary file. The default (one page) costs a read
// or a write call every hundred lines of a large hosts file, which takes more time than judging
// the lines; a buffer as large as the file, up to this size, makes the calls few while memory
// stays the same whatever the file's size.
const off_t STREAM_BUFFER_SIZE = 1 << 17;

// The C library takes a buffer size only with a buffer of the caller's, which must outlive the
// stream: declared before the stream, it does.
class CStreamBuffer {
 public:
  // Before the stream's first read or write.
  void Use(FILE* fp, off_t nFileSize) {
    if (nFileSize < BUFSIZ) return;  // the default buffer holds the whole file
    size_t nSize = static_cast<size_t>(nFileSize < STREAM_BUFFER_SIZE ? nFileSize + 1 : STREAM_BUFFER_SIZE);
    m_pBuffer.reset(new char[nSize]);
    setvbuf(fp, m_pBuffer.get(), _IOFBF, nSize);
  }

 private:
  std::unique_ptr<char[]> m_pBuffer;
};

// Another program that keeps changing the hosts file while we remove the list makes the removal
// start again from the new content; this many times at most.
const int MAX_REMOVE_ATTEMPTS = 20;

// Every entry begins with a loopback address and a space, which lower-casing leaves alone; both
// addresses end with "1 ", which few lines of a large hosts file hold anywhere.
constexpr char LOOPBACK_PREFIX[] = "127.0.0.1 ";
constexpr char LOOPBACK_PREFIX_IPV6[] = "::1 ";
constexpr char PREFIXES_END[] = "1 ";

constexpr int TextLength(LPCSTR psz) {
  int n = 0;
  while (psz[n] != '\0') ++n;
  return n;
}

constexpr int LongestEntryLength() {
  int nLongest = 0;
  for (LPCSTR pszEntry : g_BlockList) {
    if (TextLength(pszEntry) > nLongest) nLongest = TextLength(pszEntry);
  }
  return nLongest;
}

constexpr bool EveryEntryStartsWithTheLoopbackAddress() {
  for (LPCSTR pszEntry : g_BlockList) {
    for (int i = 0; LOOPBACK_PREFIX[i] != '\0'; ++i) {
      if (pszEntry[i] != LOOPBACK_PREFIX[i]) return false;
    }
  }
  return true;
}
static_assert(EveryEntryStartsWithTheLoopbackAddress(), "the search for entries starts at that address");

constexpr bool EveryIPv6EntryNamesTheHostOfItsIPv4Entry() {
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    LPCSTR pszHost = g_BlockList[i] + TextLength(LOOPBACK_PREFIX);
    LPCSTR pszHostIPv6 = g_BlockListIPv6[i] + TextLength(LOOPBACK_PREFIX_IPV6);
    if (TextLength(pszHost) != TextLength(pszHostIPv6)) return false;
    for (int j = 0; pszHost[j] != '\0'; ++j) {
      if (pszHost[j] != pszHostIPv6[j]) return false;
    }
    for (int j = 0; LOOPBACK_PREFIX_IPV6[j] != '\0'; ++j) {
      if (g_BlockListIPv6[i][j] != LOOPBACK_PREFIX_IPV6[j]) return false;
    }
  }
  return true;
}
static_assert(EveryIPv6EntryNamesTheHostOfItsIPv4Entry(), "blocking and removal pair the two lists");

// What appending writes: a line feed, then every entry of both lists followed by its own line feed.
constexpr int BlockListTextSize() {
  int nSize = 1 + 1;  // the leading line feed and the NUL
  for (LPCSTR pszEntry : g_BlockList) nSize += TextLength(pszEntry) + 1;
  for (LPCSTR pszEntry : g_BlockListIPv6) nSize += TextLength(pszEntry) + 1;
  return nSize;
}

const int MAX_ENTRY_LENGTH = LongestEntryLength();
static_assert(TextLength(g_BlockListIPv6[15]) + 1 <= LongestEntryLength() - 1,
              "what is kept between reads holds the longest IPv6 entry and the byte before it");

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Judges one line, handed over in the pieces that the reads deliver, by the one rule that the
// check and removal share: an entry counts where it occurs in the line's text before its first "#"
// (and before a NUL byte, where a C string ends, as for the resolver), compared in lower case. A
// line is judged whole however long it is and wherever the reads split it, and only the last
// bytes of a piece are kept for an entry that goes on in the next one.
//
// An IPv6 entry counts only where it begins the line's text or follows a space or a tab: "::1" also
// ends other IPv6 addresses (fe80::1), and a line of the administrator's that gives a host of the
// service such an address is none of ours.
class CLineJudge {
 public:
  // Looks for entries 1 to nEntries of the block list, and with bIPv6 of its IPv6 list too.
  CLineJudge(int nEntries, BOOL bIPv6) : m_nEntries(nEntries), m_bIPv6(bIPv6) { StartLine(); }

  void StartLine() {
    m_nKept = 0;
    m_bTextStartsLine = TRUE;
    m_bCommentSeen = FALSE;
    m_bHoldsEntry = FALSE;
  }

  // bEndsLine tells whether the piece is the last one of its line.
  void Feed(const char* pszPiece, int nLength, BOOL bEndsLine) {
    if (m_bCommentSeen || m_bHoldsEntry) return;
    // Most lines of a large hosts file are read whole in one piece and do not hold the end of a
    // loopback address anywhere, so they hold no entry either.
    if (m_nKept == 0 && bEndsLine && strstr(pszPiece, PREFIXES_END) == NULL) return;

    // fgets ends the piece with a NUL, so this stops at the comment, a NUL byte or the end; what
    // follows a comment or a NUL byte of the line plays no part.
    int nEnd = static_cast<int>(strcspn(pszPiece, "#"));
    m_bCommentSeen = nEnd < nLength;
    memcpy(m_szText + m_nKept, pszPiece, nEnd);
    int nText = m_nKept + nEnd;
    m_szText[nText] = '\0';

    char* pszLoopback = strstr(m_szText, LOOPBACK_PREFIX);
    char* pszLoopbackIPv6 = m_bIPv6 ? strstr(m_szText, LOOPBACK_PREFIX_IPV6) : NULL;
    char* pszFirst = pszLoopback;
    if (pszFirst == NULL || (pszLoopbackIPv6 != NULL && pszLoopbackIPv6 < pszFirst))
      pszFirst = pszLoopbackIPv6;
    if (pszFirst != NULL) {
      for (char* p = pszFirst; *p != '\0'; ++p) *p = ToLowerAscii(*p);
      for (int i = 0; pszLoopback != NULL && i < m_nEntries && !m_bHoldsEntry; ++i)
        m_bHoldsEntry = strstr(pszLoopback, g_BlockList[i]) != NULL;
      for (int i = 0; pszLoopbackIPv6 != NULL && i < m_nEntries && !m_bHoldsEntry; ++i)
        m_bHoldsEntry = HoldsIPv6Entry(pszLoopbackIPv6, g_BlockListIPv6[i]);
    }
    KeepEnd(m_szText, nText);
  }

  BOOL HoldsEntry() const { return m_bHoldsEntry; }

 private:
  BOOL HoldsIPv6Entry(const char* pszFrom, LPCSTR pszEntry) const {
    for (const char* p = strstr(pszFrom, pszEntry); p != NULL; p = strstr(p + 1, pszEntry)) {
      if (p == m_szText ? m_bTextStartsLine : (p[-1] == ' ' || p[-1] == '\t')) return TRUE;
    }
    return FALSE;
  }

  // Keeps the last bytes of the text, where an entry that the next piece completes may begin, with
  // the byte before it.
  void KeepEnd(const char* pszText, int nText) {
    m_nKept = nText < MAX_ENTRY_LENGTH - 1 ? nText : MAX_ENTRY_LENGTH - 1;
    if (m_nKept < nText) m_bTextStartsLine = FALSE;
    memmove(m_szText, pszText + nText - m_nKept, m_nKept);
  }

  int m_nEntries;
  BOOL m_bIPv6;
  char m_szText[MAX_ENTRY_LENGTH + LINE_BUFFER_SIZE];
  int m_nKept;
  BOOL m_bTextStartsLine;
  BOOL m_bCommentSeen;
  BOOL m_bHoldsEntry;
};

// Reads lines with fgets and also tells how many bytes each piece has, so that a line holding a
// NUL byte can be written back whole. Between reads the buffer is kept full of line feeds: fgets
// stores a NUL right after the last byte it read, so that NUL is the last one in the buffer.
class CLineReader {
 public:
  explicit CLineReader(FILE* fp) : m_fp(fp) { memset(m_szLine, '\n', sizeof(m_szLine)); }

  // The next line, or the next LINE_BUFFER_SIZE - 1 bytes of it; NULL at the end or on an error.
  const char* Next() {
    memset(m_szLine, '\n', m_nLength + 1);
    m_nLength = 0;
    if (fgets(m_szLine, sizeof(m_szLine), m_fp) == NULL) return NULL;
    m_nLength = static_cast<int>(strlen(m_szLine));
    // Unless the piece ends with its line feed or fills the buffer, its first NUL may be its own.
    if (m_nLength < LINE_BUFFER_SIZE - 1 && (m_nLength == 0 || m_szLine[m_nLength - 1] != '\n')) {
      int nEnd = LINE_BUFFER_SIZE - 1;
      while (m_szLine[nEnd] != '\0') --nEnd;
      m_nLength = nEnd;
    }
    return m_szLine;
  }

  int Length() const { return m_nLength; }

  // Whether the last piece ended its line: with a line feed, or at the end of the file (a read
  // that does not fill the buffer stops only there).
  BOOL EndsLine() const { return m_nLength < LINE_BUFFER_SIZE - 1 || m_szLine[m_nLength - 1] == '\n'; }

 private:
  FILE* m_fp;
  char m_szLine[LINE_BUFFER_SIZE];
  int m_nLength = 0;
};

BOOL WritePiece(const CLineReader& reader, const char* pszPiece, FILE* fpTemp) {
  return fwrite(pszPiece, 1, reader.Length(), fpTemp) == static_cast<size_t>(reader.Length());
}

// Copies every line in which no entry occurs; FALSE when a read or a write fails, which must not
// pass for the end of the file. A line longer than one read is judged whole first and, when it
// stays, read again from its start to be copied, so no line is ever held whole.
BOOL CopyLinesWithoutEntries(FILE* fpHosts, FILE* fpTemp) {
  CLineReader reader(fpHosts);
  CLineJudge judge(BLOCK_LIST_COUNT, TRUE);
  // In text mode on this platform a line's bytes are the file's bytes, so counting them gives
  // the position of each line's start.
  long nLineStart = 0;
  while (const char* pszPiece = reader.Next()) {
    long nLineEnd = nLineStart + reader.Length();
    judge.StartLine();
    judge.Feed(pszPiece, reader.Length(), reader.EndsLine());
    if (reader.EndsLine()) {
      if (!judge.HoldsEntry() && !WritePiece(reader, pszPiece, fpTemp)) return FALSE;
      nLineStart = nLineEnd;
      continue;
    }

    BOOL bLineEnded = FALSE;
    while (!bLineEnded && (pszPiece = reader.Next()) != NULL) {
      judge.Feed(pszPiece, reader.Length(), reader.EndsLine());
      nLineEnd += reader.Length();
      bLineEnded = reader.EndsLine();
    }
    if (ferror(fpHosts)) return FALSE;
    if (!judge.HoldsEntry()) {
      if (fseek(fpHosts, nLineStart, SEEK_SET) != 0) return FALSE;
      for (long nCopied = nLineStart; nCopied < nLineEnd; nCopied += reader.Length()) {
        pszPiece = reader.Next();
        if (pszPiece == NULL || !WritePiece(reader, pszPiece, fpTemp)) return FALSE;
      }
    }
    nLineStart = nLineEnd;
  }
  return !ferror(fpHosts);
}

// TRUE when a line of the file holds the first entry outside its comment. Only a plain file is
// read: a FIFO put in its place would block the read.
BOOL FileHoldsFirstEntry(LPCSTR pszHostsFile) {
  int fd = open(pszHostsFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FALSE;
  struct stat st;
  FILE* fp = (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ? fdopen(fd, "r") : NULL;
  if (fp == NULL) {
    close(fd);
    return FALSE;
  }
  CStreamBuffer buffer;
  buffer.Use(fp, st.st_size);

  CLineReader reader(fp);
  CLineJudge judge(1, FALSE);
  BOOL bLineStarts = TRUE;
  while (!judge.HoldsEntry()) {
    const char* pszPiece = reader.Next();
    if (pszPiece == NULL) break;
    if (bLineStarts) judge.StartLine();
    judge.Feed(pszPiece, reader.Length(), reader.EndsLine());
    bLineStarts = reader.EndsLine();
  }
  fclose(fp);
  return judge.HoldsEntry();
}

// The program's own folders for the lock and the journals of its edits, below the system root:
// /var/lib/corvane-blocker, which keeps a journal through a power cut, or where /var cannot be
// written (a container's read-only root), /run/corvane-blocker.
fileedit::StateFolders ProgramStateFolders() {
  char szRoot[256];
  UINT nLength = GetWindowsDirectoryA(szRoot, sizeof(szRoot));
  if (nLength == 0 || nLength >= sizeof(szRoot)) return {};
  return {{std::string(szRoot) + "var/lib/corvane-blocker", std::string(szRoot) + "run/corvane-blocker"}};
}

// One attempt at removal: the lines without entries go to a temporary file, whose content then
// replaces the hosts file unless the hosts file changed meanwhile.
fileedit::Result RewriteWithoutEntries(fileedit::Edit& edit, LPCSTR pszHostsFile, LPCSTR pszTempFile) {
  CStreamBuffer tempBuffer, hostsBuffer;
  // The temporary file never has a name in the temporary folder: nobody can swap it for a link
  // between our writing and our copying it, and a killed run leaves nothing there.
  FILE* fpTemp = OpenNewTempFile(pszTempFile);
  if (fpTemp == NULL) return fileedit::Result::Failed("create", pszTempFile, errno);

  FILE* fpHosts = fopen(pszHostsFile, "r");
  if (fpHosts == NULL) {
    int nError = errno;
    fclose(fpTemp);
    return fileedit::Result::Failed("open", pszHostsFile, nError);
  }
  // The new content is never longer than the old.
  struct stat st;
  off_t nHostsSize = fstat(fileno(fpHosts), &st) == 0 ? st.st_size : 0;
  tempBuffer.Use(fpTemp, nHostsSize);
  hostsBuffer.Use(fpHosts, nHostsSize);
  errno = 0;
  BOOL bCopied = CopyLinesWithoutEntries(fpHosts, fpTemp);
  int nError = errno != 0 ? errno : EIO;
  BOOL bReadFailed = ferror(fpHosts);
  // Closed before the replacement, which may wait for every other reader of the file to go.
  fclose(fpHosts);

  fileedit::Result result = fileedit::Result::Done();
  if (!bCopied) {
    result = bReadFailed ? fileedit::Result::Failed("read", pszHostsFile, nError)
                         : fileedit::Result::Failed("write", pszTempFile, nError);
  } else if (fflush(fpTemp) != 0) {
    result = fileedit::Result::Failed("write", pszTempFile, errno);
  } else {
    result = edit.Replace(fileno(fpTemp));
  }
  fclose(fpTemp);
  return result;
}

}  // namespace

CHostsFileEditor::CHostsFileEditor() { m_szHostsFile[0] = '\0'; }

BOOL CHostsFileEditor::Succeeded(const fileedit::Result& result) {
  m_lastFailure = result.failed() ? result.failure() : fileedit::Failure{};
  return result.ok() ? TRUE : FALSE;
}

BOOL CHostsFileEditor::CheckDNSInFile() {
  m_lastFailure = fileedit::Failure{};
  // The edit is begun even to read: it waits for another run's edit and completes one that a
  // killed run left half done, so the check never reads a mix of two contents. Where that cannot
  // be had within its few seconds, the file is read as it is.
  fileedit::Edit edit;
  edit.Begin(m_szHostsFile, ProgramStateFolders(), fileedit::Access::kRead);
  return FileHoldsFirstEntry(m_szHostsFile);
}

BOOL CHostsFileEditor::AddDnsToFile() {
  // A line feed first: it ends a last line that lacks its line feed, so the first entry always
  // starts a line of its own. Each entry ends with a line feed too, so that a line appended later
  // (echo ... >> /etc/hosts) is not glued to the last entry. The IPv6 entries follow the others.
  char szList[BlockListTextSize()];
  int nUsed = snprintf(szList, sizeof(szList), "\n");
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    nUsed += snprintf(szList + nUsed, sizeof(szList) - nUsed, "%s\n", g_BlockList[i]);
  }
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    nUsed += snprintf(szList + nUsed, sizeof(szList) - nUsed, "%s\n", g_BlockListIPv6[i]);
  }

  fileedit::Edit edit;
  fileedit::Result result = edit.Begin(m_szHostsFile, ProgramStateFolders(), fileedit::Access::kWrite);
  // All or nothing: a part of the list would already count as blocked after a reported failure.
  if (result.ok()) result = edit.Append(std::string_view(szList, nUsed));
  return Succeeded(result);
}

BOOL CHostsFileEditor::RemoveDNSFromFile() {
  m_lastFailure = fileedit::Failure{};
  char szTempPath[512];
  DWORD nLength = GetTempPathA(sizeof(szTempPath), szTempPath);
  if (nLength == 0 || nLength >= sizeof(szTempPath))
    return Succeeded(fileedit::Result::Failed("find the temporary folder", "", ENAMETOOLONG));

  char szTempFile[512];
  int nWritten = snprintf(szTempFile, sizeof(szTempFile), "%s%s", szTempPath, "stmp_file_001");
  if (nWritten < 0 || nWritten >= static_cast<int>(sizeof(szTempFile)))
    return Succeeded(fileedit::Result::Failed("name the temporary file in", szTempPath, ENAMETOOLONG));

  fileedit::Result result = fileedit::Result::Changed();
  for (int nAttempt = 0; nAttempt < MAX_REMOVE_ATTEMPTS && result.changed(); ++nAttempt) {
    fileedit::Edit edit;
    result = edit.Begin(m_szHostsFile, ProgramStateFolders(), fileedit::Access::kWrite);
    // Another program changed the file since it was read: read it again, so that what it added
    // stays and is judged like every other line.
    if (result.ok()) result = RewriteWithoutEntries(edit, m_szHostsFile, szTempFile);
  }
  if (result.changed())
    result = fileedit::Result::Failed("remove the entries while other programs kept changing", m_szHostsFile,
                                      EAGAIN);
  return Succeeded(result);
}
