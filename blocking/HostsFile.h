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

// The same hosts with the IPv6 loopback address, written after the list above: a lookup that asks
// for IPv6 addresses alone would otherwise find no line for them and go on to the name servers.
// They play no part in the check, so that a file blocked before they were written still counts as
// blocked; removal takes them out with the others.
inline constexpr LPCSTR g_BlockListIPv6[BLOCK_LIST_COUNT] = {
    "::1 www.corvane.com",        "::1 corvane.com",          "::1 support.corvane.com",
    "::1 api.corvane.com",        "::1 about.corvane.com",    "::1 dashboard.corvane.com",
    "::1 dev.corvane.com",        "::1 status.corvane.com",   "::1 oauth.corvane.com",
    "::1 blog.corvane.com",       "::1 business.corvane.com", "::1 en.corvane.com",
    "::1 translate.corvane.com",  "::1 music.corvane.com",    "::1 db.corvane.com",
    "::1 userstream.corvane.com", "::1 mobile.corvane.com",   "::1 apps.corvane.com",
    "::1 discover.corvane.com",   "::1 fr.corvane.com",       "::1 es.corvane.com",
    "::1 de.corvane.com",         "::1 jp.corvane.com",
};

// Writes the full path of the system's hosts file into szDest. Left empty when the system cannot
// report its folder, so that every hosts-file operation fails rather than edit some other file.
void GetHostsFilePath(char (&szDest)[512]);
