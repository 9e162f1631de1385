// The program's resources at run time: finding them by type and identifier, strings, icons,
// bitmaps, the manifest and the version block. The resource compiler (cbrc) embeds the
// resources of the program's script in the binary; they belong to the module that
// GetModuleHandleA(NULL) returns.
#pragma once

#include "platform/win32/windef.h"

// Resource types, as integer resource names.
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

// LoadImage flags.
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;

// NULL names the program's own module; any other name has no module here.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Finding resources. A name or type is MAKEINTRESOURCE(id), "#id", or a name compared without
// regard to case. A NULL module means the program's module.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies string `id` into `buffer` (code page 1252, truncated to bufferMax - 1 characters and
// zero-terminated); returns the characters copied, 0 when the string does not exist.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

// The SM_CXICON x SM_CYICON image of an icon group, as a shared icon: loading it again gives
// the same handle, and it is never destroyed. A NULL instance asks for a system icon, which
// this program does not have.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// IMAGE_ICON: the image of the group that best fits cx x cy, scaled to that size if it differs;
// cx and cy 0 mean the image's own size (the best fit for SM_CXICON x SM_CYICON), or the
// SM_CXICON x SM_CYICON size with LR_DEFAULTSIZE. IMAGE_BITMAP: the bitmap, scaled when cx and
// cy are given. LR_SHARED returns one shared handle per resource and size; other images belong
// to the caller (DestroyIcon / DeleteObject).
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

// The bitmap as a new device bitmap that belongs to the caller.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

inline HMODULE GetModuleHandle(LPCSTR moduleName) { return GetModuleHandleA(moduleName); }
inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
  return FindResourceA(module, name, type);
}
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  return LoadStringA(instance, id, buffer, bufferMax);
}
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) { return LoadIconA(instance, name); }
inline HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  return LoadImageA(instance, name, type, cx, cy, flags);
}
inline HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) { return LoadBitmapA(instance, name); }

// The fixed part of a version block (VS_FIXEDFILEINFO).
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
