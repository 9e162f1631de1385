// The three operations on the hosts file. They use nothing but the path m_szHostsFile, so they
// live in this small base class: the main dialog derives from it, and tests use it on any path.
#pragma once

#include "platform/fileedit/fileedit.h"
#include "platform/win32/kernel/kernel.h"

class CHostsFileEditor {
 public:
  CHostsFileEditor();

  // TRUE when a line of the hosts file holds the first entry of the block list outside its
  // comment; a file that cannot be read counts as not blocked.
  BOOL CheckDNSInFile();

  // Appends the block list, each entry on a line of its own that ends with a line feed, then the
  // same hosts with the IPv6 loopback address. All of it or nothing: TRUE when it was written,
  // FALSE with the file as it was. A missing file is created with mode 0644.
  BOOL AddDnsToFile();

  // Rewrites the hosts file without every line that holds an entry of either list, comments
  // aside; every other line stays byte for byte. FALSE, with the hosts file as it was, when any
  // step fails: the temporary file, a read, a write, or the replacement of the hosts file. When
  // another program changes the file meanwhile, the removal starts again from the new content.
  BOOL RemoveDNSFromFile();

  char m_szHostsFile[512];

  // Why the last operation failed (the step, the file and the system's error), for the block
  // command to report; empty after a success and after a check.
  fileedit::Failure m_lastFailure;

 private:
  BOOL Succeeded(const fileedit::Result& result);
};
