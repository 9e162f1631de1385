# 1 "small.rc"
LANGUAGE 9, 1
100 DIALOGEX 0, 0, 120, 60
STYLE 0x80000000L | 0x00C00000L | 0x0040L
CAPTION "About"
FONT 9, "Segoe UI", 700, 1, 0
BEGIN
    ICON "small", -1, 4, 4
    ICON 2, 3, 4, 5, 6, 7, 0x3 | 0x40, 0, 9
    CONTROL "Go", 1, "Button", 0x1 | 0x10000, 60, 40, 50, 14, 0x4, 12
    CONTROL 7, 2, STATIC, 0xE, 0, 0, 1, 1
    CONTROL "x", 3, "MyClass", 0, 1, 2, 3, 4
    LTEXT "Text", 4, 1, 2, 3, 4, NOT 0x20000
END
