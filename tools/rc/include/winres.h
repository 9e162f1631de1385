/* Constants for resource scripts, the names a script includes "winres.h" for. Only the
   preprocessor reads this file (cbrc runs it with RC_INVOKED defined), so it holds nothing but
   numeric macros. */
#ifndef CB_RC_WINRES_H
#define CB_RC_WINRES_H

/* Window, dialog, button and static styles, and the dialog command identifiers, which the code
   uses too */
#include "platform/win32/styles.h"

/* The identifier of controls the code never asks for */
#ifndef IDC_STATIC
#define IDC_STATIC         (-1)
#endif

/* Fonts */
#define FW_NORMAL          400
#define FW_BOLD            700
#define ANSI_CHARSET       0
#define DEFAULT_CHARSET    1

/* Languages: LANGUAGE primary, sub */
#define LANG_NEUTRAL          0x00
#define LANG_ENGLISH          0x09
#define SUBLANG_NEUTRAL       0x00
#define SUBLANG_DEFAULT       0x01
#define SUBLANG_ENGLISH_US    0x01
#define SUBLANG_ENGLISH_INDIA 0x10

/* Resource types and identifiers */
#define RT_MANIFEST                        24
#define CREATEPROCESS_MANIFEST_RESOURCE_ID 1

/* Version block */
#define VS_VERSION_INFO      1
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VS_FF_DEBUG          0x00000001L
#define VS_FF_PRERELEASE     0x00000002L
#define VS_FF_PATCHED        0x00000004L
#define VS_FF_PRIVATEBUILD   0x00000008L
#define VS_FF_INFOINFERRED   0x00000010L
#define VS_FF_SPECIALBUILD   0x00000020L
#define VOS_UNKNOWN          0x00000000L
#define VOS_NT               0x00040000L
#define VOS__WINDOWS32       0x00000004L
#define VOS_NT_WINDOWS32     0x00040004L
#define VFT_UNKNOWN          0x00000000L
#define VFT_APP              0x00000001L
#define VFT_DLL              0x00000002L
#define VFT2_UNKNOWN         0x00000000L

#endif
