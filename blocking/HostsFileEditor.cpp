#include "blocking/HostsFileEditor.h"

#include <stdio.h>
#include <string.h>

#include "blocking/HostsFile.h"

namespace {

const int LINE_BUFFER_SIZE = 5000;

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The part of a line that is compared with the entries: what comes before its first "#" (and
// before a NUL byte, as for any C string), lower-cased.
void CopyForComparison(const char* pszLine, char* pszCopy) {
  while (*pszLine != '\0' && *pszLine != '#') *pszCopy++ = ToLowerAscii(*pszLine++);
  *pszCopy = '\0';
}

BOOL HoldsBlockEntry(const char* pszLine, char* pszCopy) {
  // Every entry begins with the loopback address and a space, which lower-casing leaves alone:
  // an entry can only start where that text first occurs or later, outside the comment. Most
  // lines of a large hosts file do not hold it at all and need no copy.
  const char* pszLoopback = strstr(pszLine, "127.0.0.1 ");
  if (pszLoopback == NULL) return FALSE;
  const char* pszComment = strchr(pszLine, '#');
  if (pszComment != NULL && pszComment < pszLoopback) return FALSE;

  CopyForComparison(pszLoopback, pszCopy);
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    if (strstr(pszCopy, g_BlockList[i]) != NULL) return TRUE;
  }
  return FALSE;
}

// Reads lines with fgets and also tells how many bytes each one has, so that a line holding a NUL
// byte can be written back whole. Between reads the buffer is kept full of line feeds: fgets
// stores a NUL right after the last byte it read, so that NUL is the last one in the buffer.
class CLineReader {
 public:
  explicit CLineReader(FILE* fp) : m_fp(fp) { memset(m_szLine, '\n', sizeof(m_szLine)); }

  // The next line, or at most LINE_BUFFER_SIZE - 1 bytes of it; NULL at the end or on an error.
  const char* Next(int* pnLength) {
    memset(m_szLine, '\n', m_nLength + 1);
    m_nLength = 0;
    if (fgets(m_szLine, sizeof(m_szLine), m_fp) == NULL) return NULL;
    m_nLength = static_cast<int>(strlen(m_szLine));
    // Unless the line ends with its line feed or fills the buffer, its first NUL may be its own.
    if (m_nLength < LINE_BUFFER_SIZE - 1 && (m_nLength == 0 || m_szLine[m_nLength - 1] != '\n')) {
      int nEnd = LINE_BUFFER_SIZE - 1;
      while (m_szLine[nEnd] != '\0') --nEnd;
      m_nLength = nEnd;
    }
    *pnLength = m_nLength;
    return m_szLine;
  }

 private:
  FILE* m_fp;
  char m_szLine[LINE_BUFFER_SIZE];
  int m_nLength = 0;
};

// Copies every line in which no entry occurs; FALSE when a read or a write fails, which must not
// pass for the end of the file.
BOOL CopyLinesWithoutEntries(FILE* fpHosts, FILE* fpTemp) {
  CLineReader reader(fpHosts);
  char szCopy[LINE_BUFFER_SIZE];
  int nLength = 0;
  while (const char* pszLine = reader.Next(&nLength)) {
    if (HoldsBlockEntry(pszLine, szCopy)) continue;
    if (fwrite(pszLine, 1, nLength, fpTemp) != static_cast<size_t>(nLength)) return FALSE;
  }
  return !ferror(fpHosts);
}

}  // namespace

CHostsFileEditor::CHostsFileEditor() { m_szHostsFile[0] = '\0'; }

BOOL CHostsFileEditor::CheckDNSInFile() {
  FILE* fp = fopen(m_szHostsFile, "r");
  if (fp == NULL) return FALSE;

  char szLine[LINE_BUFFER_SIZE];
  BOOL bFound = FALSE;
  while (!bFound && fgets(szLine, sizeof(szLine), fp) != NULL) {
    char* pszComment = strchr(szLine, '#');
    if (pszComment != NULL) *pszComment = '\0';
    for (char* p = szLine; *p != '\0'; ++p) *p = ToLowerAscii(*p);
    bFound = strstr(szLine, g_BlockList[0]) != NULL;
  }
  fclose(fp);
  return bFound;
}

BOOL CHostsFileEditor::AddDnsToFile() {
  FILE* fp = fopen(m_szHostsFile, "a+");
  if (fp == NULL) return FALSE;

  // A line feed before each entry: the first one ends a last line that lacks its line feed, so
  // the first entry always starts a line of its own, and nothing follows the last entry. The
  // whole list fits the stream's buffer, so it reaches the file in one write when it is closed.
  BOOL bWritten = TRUE;
  for (int i = 0; i < BLOCK_LIST_COUNT; ++i) {
    if (fprintf(fp, "\n%s", g_BlockList[i]) < 0) bWritten = FALSE;
  }
  if (fclose(fp) != 0) bWritten = FALSE;
  return bWritten;
}

BOOL CHostsFileEditor::RemoveDNSFromFile() {
  char szTempPath[512];
  DWORD nLength = GetTempPathA(sizeof(szTempPath), szTempPath);
  if (nLength == 0 || nLength >= sizeof(szTempPath)) return FALSE;

  // The temporary file gets a fresh name that begins with this one and is created exclusively,
  // so nothing another user placed in the shared temporary folder can catch or redirect it.
  char szTempFile[512];
  int nWritten = snprintf(szTempFile, sizeof(szTempFile), "%s%s", szTempPath, "stmp_file_001");
  if (nWritten < 0 || nWritten >= static_cast<int>(sizeof(szTempFile))) return FALSE;
  FILE* fpTemp = OpenNewTempFile(szTempFile, sizeof(szTempFile));
  if (fpTemp == NULL) return FALSE;

  FILE* fpHosts = fopen(m_szHostsFile, "r");
  if (fpHosts == NULL) {
    fclose(fpTemp);
    DeleteFileA(szTempFile);
    return FALSE;
  }

  BOOL bCopied = CopyLinesWithoutEntries(fpHosts, fpTemp);
  fclose(fpHosts);
  // Closing flushes the last buffered lines; on a full disk that is where the failure shows.
  if (fclose(fpTemp) != 0) bCopied = FALSE;

  BOOL bReplaced = bCopied && CopyFileA(szTempFile, m_szHostsFile, FALSE);
  DeleteFileA(szTempFile);
  return bReplaced;
}
