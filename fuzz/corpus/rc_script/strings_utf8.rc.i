# 1 "strings.rc"
#pragma code_page(65001)
STRINGTABLE PRELOAD DISCARDABLE LANGUAGE 7, 1
BEGIN
    1, "Grüße ""quoted"" \t tab \x41\101"
    17 L"wide \x263A"
    65535 "last"
END
#pragma code_page(DEFAULT)
STRINGTABLE
BEGIN
    2 "caf\xe9 \251"
END
