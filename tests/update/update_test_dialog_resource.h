// Identifiers of the update test dialog's resource script.
#define IDD_UPDATE_TEST 300
#define IDC_UPDATE_NOTICE 1012
