/* What an MFC program's resource script includes: the constants of "winres.h" and the
   framework's own command identifiers. */
#ifndef CB_RC_AFXRES_H
#define CB_RC_AFXRES_H

#include "winres.h"

#define ID_HELP 0xE146

#endif
