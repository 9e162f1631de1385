// Identifiers of Corvane Blocker's resources and of the controls in its dialog templates.
#pragma once

// Dialog templates and the one string.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_CORVANEBLOCKER_DIALOG 102

// Icons: the application icon, then the shade buttons' pictures.
#define IDR_MAINFRAME 128
#define IDI_HELP 147
#define IDI_HELP_HOVER 148
#define IDI_BLOCK 151
#define IDI_BLOCK_DISABLED 152
#define IDI_BLOCK_HOVER 153
#define IDI_BLOCKED 154
#define IDI_UNBLOCK 155
#define IDI_UNBLOCK_DISABLED 156
#define IDI_UNBLOCK_HOVER 157
#define IDI_UNBLOCKED 158
#define IDI_BLOCKED_HOVER 159
#define IDI_UNBLOCKED_HOVER 160

// Bitmaps, and the same pictures drawn for twice the resolution, which screens of 144 DPI and more
// show.
#define IDB_BANNER 141
#define IDB_ABOUT_LOGO 142
#define IDB_BANNER_2X 143
#define IDB_ABOUT_LOGO_2X 144

// Controls of the main dialog. The hidden "Unblock Corvane" button keeps the identifier 3.
#define IDC_UNBLOCK_BUTTON 3
#define IDC_HELP_BUTTON 1001
#define IDC_STATUS_BUTTON 1002
#define IDC_BANNER 1009
#define IDC_SHOW_HELP 1010
#define IDC_ABOUT_LINK 1011
#define IDC_NEW_VERSION 1012
#define IDC_STATUS_CAPTION 1018
#define IDC_BLOCKED 1019
#define IDC_MORE_TOOLS 1020
#define IDC_UNBLOCKED 1021
#define IDC_CLOSE_BUTTON 1024

// Controls of the About dialog.
#define IDC_ABOUT_TITLE 1005
#define IDC_ABOUT_AUTHOR 1013
#define IDC_ABOUT_WEBSITE 1014
#define IDC_ABOUT_EMAIL 1015
#define IDC_ABOUT_COPYRIGHT 1016
// Kept transparent like the other texts, although the template holds no control with it.
#define IDC_ABOUT_NOTE 1017

// The system-menu entry that opens the About box: its low four bits are free for the system, and
// it lies below the system's own commands (0xF000).
#define IDM_ABOUTBOX 0x0010
