# 1 "data.rc"
# 3 "included.h" 1
# 4 "data.rc" 2
1 ICON "small.ico"
2 BITMAP MOVEABLE PURE "small.bmp"
1 24 "data.bin"
Blob RCDATA LANGUAGE 9, 2 CHARACTERISTICS 1 VERSION 2
BEGIN
    1 + 2 * 3 - 4 / 2, (5 | 6) & ~7, -1L, 0x10 - (3), "text", L"wide"
END
TABLE CUSTOM "data.bin"
300 0x100 { 1, 2 }
