// CString: MFC's string of narrow characters (TCHAR is char in this build), the part of it that the
// program uses. It owns its text, converts implicitly to LPCTSTR and compares as MFC documents.
#pragma once

#include <string>

#include "platform/win32/windef.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCTSTR text);  // NULL gives the empty string
  CString(LPCTSTR text, int length);
  CString(TCHAR ch, int repeat = 1);
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(TCHAR ch);
  ~CString() = default;

  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  LPCTSTR GetString() const { return m_text.c_str(); }
  operator LPCTSTR() const { return m_text.c_str(); }

  TCHAR GetAt(int index) const;
  void SetAt(int index, TCHAR ch);
  TCHAR operator[](int index) const { return GetAt(index); }

  // printf rules (vsnprintf), so a mismatched argument is caught by the compiler's format check.
  void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
  // Loads string table entry `id` of the program's resources; FALSE (and empty) when missing.
  BOOL LoadString(UINT id);

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR sub, int start = 0) const;
  int ReverseFind(TCHAR ch) const;
  int Replace(TCHAR oldCh, TCHAR newCh);
  int Replace(LPCTSTR oldText, LPCTSTR newText);
  int Remove(TCHAR ch);
  int Insert(int index, LPCTSTR text);
  int Delete(int index, int count = 1);

  CString& MakeLower();
  CString& MakeUpper();
  CString& MakeReverse();
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(TCHAR ch);
  CString& TrimLeft(LPCTSTR chars);
  CString& TrimRight(LPCTSTR chars);

  int Compare(LPCTSTR other) const;        // strcmp: case-sensitive
  int CompareNoCase(LPCTSTR other) const;  // _tcsicmp: lower-cased compare

  // A writable buffer of at least minLength characters plus the terminating zero. ReleaseBuffer
  // takes the new length, or with -1 the length up to the first zero.
  LPTSTR GetBuffer(int minLength = 0);
  LPTSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  CString& operator+=(const CString& other);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(TCHAR ch);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, TCHAR b);
  friend CString operator+(TCHAR a, const CString& b);

  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

 private:
  std::string m_text;
};
