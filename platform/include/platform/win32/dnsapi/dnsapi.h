// The dnsapi subset of the layer: emptying the resolver's cache after the hosts file changed.
#pragma once

#include "platform/win32/windef.h"

// Makes the system's name-service cache forget what it learned from the hosts file, so that the
// next look-up reads the file again. On Linux that cache is nscd, asked with "nscd -i hosts";
// glibc without nscd, and systemd-resolved (which rereads /etc/hosts when it changes), keep no
// hosts answers to forget. TRUE when nothing was cached or the cache was emptied; FALSE when the
// cache could not be asked (no daemon running, refused, or no answer within a few seconds).
BOOL DnsFlushResolverCache();
