# 1 "version.rc"
1 VERSIONINFO
 FILEVERSION 3,0,1,2
 PRODUCTVERSION 3,0
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0
 FILEOS 0x40004L
 FILETYPE 1
 FILESUBTYPE 0
BEGIN
    BLOCK "StringFileInfo"
    {
        BLOCK "040904b0"
        {
            VALUE "ProductName", "Corvane Blocker"
            VALUE "Empty", ""
        }
    }
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200, 7L
    END
END
