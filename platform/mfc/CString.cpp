#include "platform/mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/mfc/CWinApp.h"
#include "platform/win32/crt/crt_string.h"
#include "platform/win32/resources/resources.h"

namespace {

// Clamps a caller's index or count into [0, limit], as MFC does for Left/Mid/Right.
int clampTo(int value, int limit) { return std::clamp(value, 0, limit); }

bool isSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

std::string formatV(LPCTSTR format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

}  // namespace

CString::CString(LPCTSTR text) : m_text(text ? text : "") {}

CString::CString(LPCTSTR text, int length) {
  if (text && length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(TCHAR ch, int repeat) {
  if (repeat > 0) m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(LPCTSTR text) {
  m_text = text ? text : "";
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  m_text.assign(1, ch);
  return *this;
}

TCHAR CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_text[static_cast<std::size_t>(index)] : '\0';
}

void CString::SetAt(int index, TCHAR ch) {
  if (index >= 0 && index < GetLength()) m_text[static_cast<std::size_t>(index)] = ch;
}

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  m_text = format ? formatV(format, args) : std::string();
  va_end(args);
}

void CString::AppendFormat(LPCTSTR format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  m_text += formatV(format, args);
  va_end(args);
}

BOOL CString::LoadString(UINT id) {
  // LoadStringA truncates to the buffer, so grow it until the whole string fits.
  std::string buffer(256, '\0');
  for (;;) {
    const int copied =
        ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
    if (copied < static_cast<int>(buffer.size()) - 1 || buffer.size() >= 65536) {
      m_text.assign(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
      return copied > 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

CString CString::Left(int count) const { return CString(m_text.c_str(), clampTo(count, GetLength())); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  const int start = clampTo(first, GetLength());
  return CString(m_text.c_str() + start, clampTo(count, GetLength() - start));
}

CString CString::Right(int count) const {
  const int n = clampTo(count, GetLength());
  return CString(m_text.c_str() + (GetLength() - n), n);
}

int CString::Find(TCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const auto pos = m_text.find(ch, static_cast<std::size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCTSTR sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  const auto pos = m_text.find(sub, static_cast<std::size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(TCHAR ch) const {
  const auto pos = m_text.rfind(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(TCHAR oldCh, TCHAR newCh) {
  if (oldCh == newCh) return 0;
  int count = 0;
  for (char& c : m_text) {
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  }
  return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText) {
  if (!oldText || !*oldText) return 0;
  const std::string from(oldText);
  const std::string to(newText ? newText : "");
  int count = 0;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = m_text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(m_text, pos, hit - pos).append(to);
    ++count;
  }
  if (count == 0) return 0;
  out.append(m_text, pos, std::string::npos);
  m_text = std::move(out);
  return count;
}

int CString::Remove(TCHAR ch) {
  const auto newEnd = std::remove(m_text.begin(), m_text.end(), ch);
  const int removed = static_cast<int>(m_text.end() - newEnd);
  m_text.erase(newEnd, m_text.end());
  return removed;
}

int CString::Insert(int index, LPCTSTR text) {
  if (text) m_text.insert(static_cast<std::size_t>(clampTo(index, GetLength())), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  const int start = clampTo(index, GetLength());
  m_text.erase(static_cast<std::size_t>(start),
               static_cast<std::size_t>(clampTo(count, GetLength() - start)));
  return GetLength();
}

CString& CString::MakeLower() {
  for (char& c : m_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeUpper() {
  for (char& c : m_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_text.begin(), m_text.end());
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
  m_text.erase(m_text.begin(), std::find_if_not(m_text.begin(), m_text.end(), isSpace));
  return *this;
}

CString& CString::TrimRight() {
  m_text.erase(std::find_if_not(m_text.rbegin(), m_text.rend(), isSpace).base(), m_text.end());
  return *this;
}

CString& CString::Trim(TCHAR ch) {
  const char set[2] = {ch, '\0'};
  return TrimRight(set).TrimLeft(set);
}

CString& CString::TrimLeft(LPCTSTR chars) {
  if (chars) m_text.erase(0, std::min(m_text.find_first_not_of(chars), m_text.size()));
  return *this;
}

CString& CString::TrimRight(LPCTSTR chars) {
  if (!chars) return *this;
  const auto last = m_text.find_last_not_of(chars);
  m_text.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

int CString::Compare(LPCTSTR other) const {
  const int r = std::strcmp(m_text.c_str(), other ? other : "");
  return (r > 0) - (r < 0);
}

int CString::CompareNoCase(LPCTSTR other) const {
  const int r = _tcsicmp(m_text.c_str(), other ? other : "");
  return (r > 0) - (r < 0);
}

LPTSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_text.resize(static_cast<std::size_t>(minLength));
  return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length) {
  m_text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) newLength = static_cast<int>(std::strlen(m_text.c_str()));
  m_text.resize(static_cast<std::size_t>(clampTo(newLength, GetLength())));
}

CString& CString::operator+=(const CString& other) {
  m_text += other.m_text;
  return *this;
}

CString& CString::operator+=(LPCTSTR text) {
  if (text) m_text += text;
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  m_text += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  return r += b;
}

CString operator+(const CString& a, LPCTSTR b) {
  CString r(a);
  return r += b;
}

CString operator+(LPCTSTR a, const CString& b) {
  CString r(a);
  return r += b;
}

CString operator+(const CString& a, TCHAR b) {
  CString r(a);
  return r += b;
}

CString operator+(TCHAR a, const CString& b) {
  CString r(a);
  return r += b;
}
