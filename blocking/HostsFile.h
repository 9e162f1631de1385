// Where the hosts file is, and the block list that blocking writes into it.
#pragma once

// blocking/ stands on the file and shell parts of the layer alone, and its headers include just
// those: a window or drawing call in this folder fails to compile instead of failing to link.
#include "platform/win32/kernel/kernel.h"

// The entries, in the order in which they are written and tested. They are in lower case because
// the operations lower-case the file's text before they look for them. The first one alone
// decides whether the service counts as blocked.
inline constexpr int BLOCK_LIST_COUNT = 23;
inline constexpr LPCSTR g_BlockList[BLOCK_LIST_COUNT] = {
    "127.0.0.1 www.corvane.com",        "127.0.0.1 corvane.com",          "127.0.0.1 support.corvane.com",
    "127.0.0.1 api.corvane.com",        "127.0.0.1 about.corvane.com",    "127.0.0.1 dashboard.corvane.com",
    "127.0.0.1 dev.corvane.com",        "127.0.0.1 status.corvane.com",   "127.0.0.1 oauth.corvane.com",
    "127.0.0.1 blog.corvane.com",       "127.0.0.1 business.corvane.com", "127.0.0.1 en.corvane.com",
    "127.0.0.1 translate.corvane.com",  "127.0.0.1 music.corvane.com",    "127.0.0.1 db.corvane.com",
    "127.0.0.1 userstream.corvane.com", "127.0.0.1 mobile.corvane.com",   "127.0.0.1 apps.corvane.com",
    "127.0.0.1 discover.corvane.com",   "127.0.0.1 fr.corvane.com",       "127.0.0.1 es.corvane.com",
    "127.0.0.1 de.corvane.com",         "127.0.0.1 jp.corvane.com",
};

// Writes the full path of the system's hosts file into szDest. Left empty when the system cannot
// report its folder, so that every hosts-file operation fails rather than edit some other file.
void GetHostsFilePath(char (&szDest)[512]);
