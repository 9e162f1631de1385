// Identifiers of the end-to-end test dialog's resource script.
#define IDD_TESTDIALOG 200
#define IDR_TESTICON 201
#define IDC_LINK 1100
#define IDC_TIPPED 1101
#define IDC_STATUS 1102
// An entry appended to the window menu: below 0xF000, low four bits clear.
#define IDM_TESTENTRY 0x0010
