// Identifiers of the dialog-class tests' resource script.
#define IDD_MFC_TEST 200
#define IDD_MFC_MISSING_CONTROL 201
#define IDC_MFC_APPLY 2001
#define IDC_MFC_OWNER 2002
#define IDC_MFC_LABEL 2003
