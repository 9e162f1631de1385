# 0 "test.rc"
# 0 "<built-in>"
# 0 "<command-line>"
# 1 "test.rc"



# 1 "resource.h" 1
# 5 "test.rc" 2
# 1 "afxres.h" 1





# 1 "winres.h" 1
# 7 "afxres.h" 2
# 6 "test.rc" 2

LANGUAGE 0x09, 0x01
#pragma code_page(1252)

102 DIALOGEX 0, 0, 343, 213, 77
STYLE 0x0040L | 0x0080L | 0x0008L | 0x0800L | 0x80000000L | 0x10000000L | 0x00C00000L | 0x00080000L |
      0x00020000L
EXSTYLE 0x00040000L
CAPTION "Test ""dialog"" \251 2026"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    DEFPUSHBUTTON "Block",1,43,137,143,30
    PUSHBUTTON "Close",1024,270,186,36,20,NOT 0x10000000L
    PUSHBUTTON "",1002,228,83,96,84,0x00008000L | NOT 0x00010000L
    LTEXT "Current status",1018,52,83,151,12
    CTEXT "Centred",1019,85,109,125,18,NOT 0x00020000L | 0x00000080L,0x00000020L
    RTEXT "Right",1020,7,193,215,8,0x00000100L,0,55
    CONTROL 141,1009,"Static",0x0000000EL,0,0,343,63
    GROUPBOX "",(-1),6,68,330,112
    ICON 128,(-1),10,10,21,20
    CONTROL "",(-1),"Static",0x00000010L,6,179,330,1
    CONTROL "Custom",1030,"CbCustomClass",0x00010000L | 0x20,1,2,3,4
END

103 DIALOGEX 10, 20, 100, 50
CAPTION "Plain"
BEGIN
END

STRINGTABLE
BEGIN
    101 "&About Test..."
    15 "last of block one"
    16, "first of block two"
    17 "Euro \x80 and copyright \251"
    40 "0123456789abcdefghijklmnopqrstuvwxyz"
END

128 ICON "small.ico"
141 BITMAP "small.bmp"
142 BITMAP "small.bmp"

LANGUAGE 0x09, 0x10
147 ICON "small.ico"
LANGUAGE 0x09, 0x01

1 24 "data.bin"

TestData RCDATA
BEGIN
    0x1234, 0x89ABCDEFL, "ab"
END

1 VERSIONINFO
 FILEVERSION 3,1,2,4
 PRODUCTVERSION 3,0,0,0
 FILEFLAGSMASK 0x0000003FL
 FILEFLAGS 0x0L
 FILEOS 0x00000004L
 FILETYPE 0x00000001L
 FILESUBTYPE 0x00000000L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "CompanyName", "Quenfort"
            VALUE "FileDescription", "Resource test"
            VALUE "FileVersion", "3.1.2.4"
            VALUE "LegalCopyright", "Copyright \251 2026"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
