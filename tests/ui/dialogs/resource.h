// Identifiers of the dialog manager tests' resource script.
#define IDD_TEST 100
#define IDD_BROKEN 101
#define IDB_CHECKER 110
#define IDS_ABOUT 120
#define IDC_LABEL 1000
#define IDC_PICTURE 1001
#define IDC_GROUP 1002
#define IDC_RADIO1 1003
#define IDC_RADIO2 1004
#define IDC_LINE 1005
#define IDC_LINK 1006
#define IDC_APPLY 1007
#define IDC_OWNER 1008
