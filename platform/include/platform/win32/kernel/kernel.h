// The kernel32 subset of the layer: the Windows and temporary folders, file attributes, copying and
// deleting files, and the calling thread's last-error code. The call that relocates the system root
// for tests, which the program never sees, is in kernel_testing.h.
#pragma once

#include <cstdio>

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;

// The last-error code belongs to the calling thread; functions set it only when they fail.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// (value x numerator) / denominator through a 64-bit product, rounded to the nearest integer with
// halves away from zero; -1 when the denominator is 0 or the result does not fit in an int.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// The system root stands in for the Windows folder: "/" (a root, so like "C:\" it keeps its
// separator). Returns the length without the NUL; when uSize is too small, the size needed
// including the NUL, and the buffer is left alone.
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);

// $TMPDIR, else "/tmp/"; always ends with a separator, and its existence is not checked, as on
// Windows. Results as GetWindowsDirectoryA.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// A read-only attribute is a file without any write permission bit, the mapping file servers use.
// A plain file reports FILE_ATTRIBUTE_NORMAL, a folder FILE_ATTRIBUTE_DIRECTORY (with
// FILE_ATTRIBUTE_READONLY when it has no write bit). Symbolic links are followed.
DWORD GetFileAttributesA(LPCSTR lpFileName);

// Setting FILE_ATTRIBUTE_READONLY takes every write bit away; clearing it gives the owner write
// permission back. Other permission bits, the owner and the group stay. As on Windows, the
// read-only attribute is not honoured on folders, and bits that cannot be set are ignored.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// Replaces the content of lpNewFileName so that a reader sees the old file or the new one, never
// a mix: the copy is written to a sibling temporary file, flushed to the disk and renamed over the
// target, keeping the target's mode, owner, extended attributes and hard links. Where the rename
// is refused (a bind-mounted file, a folder we may not write, a file with hard links) the target
// is rewritten in place and restored if that fails. A target
// that is a symbolic link is resolved, so the link stays a link. As on Windows, an existing target
// with the read-only attribute, or a folder, fails with ERROR_ACCESS_DENIED and is left alone.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);

// Deletes the name (a symbolic link, not its target). As on Windows, a read-only file is refused
// with ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR lpFileName);

// Not a Windows call: opens a new file for writing and reading ("w+") in the folder of lpszPath
// (whose last part names what the file is for). The file has no name in the folder at any time, so
// no other user of a shared folder can swap it for a link or catch what is written, and a process
// that is killed leaves nothing behind; it goes when the stream is closed. NULL on failure.
FILE* OpenNewTempFile(LPCSTR lpszPath);
