#include <unistd.h>

#include "platform/win32/shell/shell.h"

BOOL IsUserAnAdmin() { return ::geteuid() == 0 ? TRUE : FALSE; }
